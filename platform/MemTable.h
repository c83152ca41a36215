#pragma once

#include "DataSet.h"

// Memory tables: datasets whose rows live only in memory. Fields come from FieldDefs
// or from the fields attached before opening (then FieldDefs are made from them).

namespace platform {

/// The memory table every in-memory dataset of the programs derives from.
class TMemTable : public TDataSet
{
    Q_OBJECT

public:
    explicit TMemTable(QObject *owner = nullptr);
    ~TMemTable() override;

    /// Opens the table empty with the current field definitions (or fields).
    void CreateDataSet() { Open(); }
    /// Drops every row (also the pending changes); the table stays open.
    void EmptyDataSet();
    /// Opens when closed, drops the rows, copies the source's fields' definitions when
    /// the table has none and appends every source row (from the first); the source's
    /// position is kept.
    void CopyFromDataSet(TDataSet *source);

protected:
    void InternalOpen() override;
};

/// The data-access pack's memory table.
class TADMemTable : public TMemTable
{
    Q_OBJECT
public:
    explicit TADMemTable(QObject *owner = nullptr) : TMemTable(owner) {}
};

/// The component library's memory table, base of the programs' own memory data.
class TJvMemoryData : public TMemTable
{
    Q_OBJECT
public:
    explicit TJvMemoryData(QObject *owner = nullptr) : TMemTable(owner) {}
};

} // namespace platform
