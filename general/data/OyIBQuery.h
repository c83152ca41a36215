#pragma once

#include "FbClientDataSet.h"

/// The family's Firebird-only query: before it opens, the marker blocks "#001" to
/// "#004" are cleaned out of its SQL text (Firebird keeps nothing of them) and, while
/// the switch file "sqldebug.txt" exists, the text and its parameter values are saved
/// to "sqlquery.txt" (UTF-8 with a byte-order mark). Parameter values are data: they
/// are bound as they are.
class TOyIBQuery : public platform::TFbDataSet
{
    Q_OBJECT

public:
    explicit TOyIBQuery(QObject *owner = nullptr);
    ~TOyIBQuery() override;

    /// Nothing: the query always works in the transaction it is given.
    Q_INVOKABLE void FreeTransaction() {}

protected:
    void DoBeforeOpen() override;

private:
    void EchoSQL();
};
