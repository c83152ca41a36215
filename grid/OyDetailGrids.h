#pragma once

// The grids a formatted workbook export writes together with a master grid: headers
// before it, details under each of its records and subtotals after it.

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class TOYRXDBGrid;

enum TOYDBGridDGType { dgtDetail, dgtSubTotal, dgtHeader };

class TDetailGrids;

/// One grid of a master grid's list. The reference clears itself when the grid is
/// destroyed, so a freed detail grid is simply skipped.
class TDetailGrid
{
public:
    TOYRXDBGrid *Grid() const;
    void SetGrid(TOYRXDBGrid *Grid);
    TOYDBGridDGType GridType() const { return m_gridType; }
    void SetGridType(TOYDBGridDGType Type) { m_gridType = Type; }
    /// Position in the owning list.
    int Index() const;
    /// FName when set, else the grid's object name, else "Item <index>".
    QString DisplayName() const;
    void SetDisplayName(const QString &Name) { FName = Name; }

private:
    friend class TDetailGrids;
    explicit TDetailGrid(TDetailGrids *owner) : m_owner(owner) {}

    TDetailGrids *m_owner;
    QPointer<TOYRXDBGrid> m_grid;
    TOYDBGridDGType m_gridType = dgtDetail;
    QString FName;
};

/// The list a grid owns; items stay at their address until deleted.
class TDetailGrids
{
public:
    TDetailGrids() = default;
    TDetailGrids(const TDetailGrids &) = delete;
    TDetailGrids &operator=(const TDetailGrids &) = delete;

    int Count() const { return int(m_items.size()); }
    /// The item at Index; std::out_of_range outside the list.
    TDetailGrid &Items(int Index) const { return *m_items.at(size_t(Index)); }
    TDetailGrid &Add();
    /// A new item at Index (0..Count); std::out_of_range for any other.
    TDetailGrid &Insert(int Index);
    void Delete(int Index);
    void Clear();
    int IndexOf(const TDetailGrid *Item) const;

private:
    std::vector<std::unique_ptr<TDetailGrid>> m_items;
};
