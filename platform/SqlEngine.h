#pragma once

#include "DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// The engine interface every database driver implements (Firebird, SQL Server,
// SQLite), and the registry that makes one by driver name ("IB", "MSSQL", "SQLite").
// Statements reach an engine with "?" markers in place of the ":NAME" parameters
// (ParamMarkers below finds them), and the values bound in marker order; values are
// never pasted into SQL text. Every failure raises ESqlEngineError with the engine's
// own message text (several status lines joined with CR LF).
//
// Values as the data layer keeps them (DataSet.h): strings QString, integers
// int/qint64, floats and scaled numbers double, Booleans bool, binary blobs
// QByteArray, text blobs QString, DATE/TIME/TIMESTAMP the day serial (double),
// null an invalid QVariant.

namespace platform {

/// What an engine says about a result column.
struct TSqlColumn
{
    QString Name;               ///< the column's label in the result
    TFieldType DataType = ftUnknown;
    int Size = 0;               ///< characters of a string, bytes of a binary
    int Precision = 0;
    int Scale = 0;              ///< decimals of a scaled NUMERIC (stored as double)
    bool Nullable = true;
    QString OriginTable;        ///< base table; empty for an expression
    QString OriginColumn;       ///< column in the base table
};

/// One value bound to a marker: the parameter's type tells dates from numbers.
struct TSqlValue
{
    TFieldType DataType = ftUnknown;
    QVariant Value;             ///< invalid for null
};

/// A prepared statement of an engine. Execute runs it with values for its markers;
/// a statement with a result set then answers its rows through Fetch.
class TSqlStatement
{
public:
    virtual ~TSqlStatement() = default;
    /// Runs the statement (in the engine's transaction, see TSqlEngine). Raises on error.
    virtual void Execute(const std::vector<TSqlValue> &values) = 0;
    /// Whether the last Execute produced a result set.
    virtual bool HasResultSet() const = 0;
    /// The result columns (known after Prepare for a SELECT, else after Execute).
    virtual QVector<TSqlColumn> Columns() const = 0;
    /// Appends up to count rows (one value per column) and answers whether more rows may
    /// follow. Raises on a fetch error; never ends the rows quietly on an error.
    virtual bool Fetch(int count, std::vector<QVector<QVariant>> &rows) = 0;
    /// Rows changed by the last INSERT, UPDATE or DELETE; -1 when unknown.
    virtual qint64 RowsAffected() const = 0;
    /// The rowid SQLite gave the row the last INSERT made (read before CloseCursor);
    /// 0 when there is none or the engine keeps no such number.
    virtual qint64 LastInsertRowId() const { return 0; }
    /// Frees the result set; the statement can be executed again.
    virtual void CloseCursor() = 0;
    /// Names the parameters in marker order (the columns they store), for the engine's
    /// own messages about a value; an engine that words none ignores them.
    virtual void SetParamNames(const QStringList &names) { Q_UNUSED(names) }
};

/// Isolation of an engine's transactions.
enum TSqlIsolation { xiEngineDefault, xiDirtyRead, xiReadCommitted, xiRepeatableRead, xiSnapshot };

/// A database engine: one connection to one database.
class TSqlEngine
{
public:
    virtual ~TSqlEngine() = default;

    /// "IB", "MSSQL" or "SQLite".
    virtual QString DriverName() const = 0;

    /// Connects with the name=value lines (names in any case): DriverId, Database,
    /// Server, Port, User_Name, Password, CharacterSet, and the driver's own. Raises on
    /// failure with the engine's text.
    virtual void Open(const QStringList &params) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    /// Prepares sql (markers "?"); raises on a syntax or object error.
    virtual std::unique_ptr<TSqlStatement> Prepare(const QString &sql) = 0;

    // Transactions. Outside StartTransaction each statement runs in its own automatic
    // transaction (committed when it succeeds; a result set's when its cursor closes).
    virtual void StartTransaction() = 0;
    virtual bool InTransaction() const = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    /// Commit and rollback that keep the transaction (and open cursors) going; an
    /// engine without them commits or rolls back and starts a new transaction.
    virtual void CommitRetaining() = 0;
    virtual void RollbackRetaining() = 0;
    virtual void SetIsolation(TSqlIsolation isolation) = 0;

    /// The primary key columns of a table from the catalogue, in key order; empty when
    /// the table has none (or does not exist).
    virtual QStringList PrimaryKeyColumns(const QString &table) = 0;

    /// The text of the last error raised by this engine; empty when none.
    virtual QString LastErrorText() const = 0;

    /// Cuts the link to the server from any thread, so that a call blocked on a server
    /// that stopped answering returns with a LinkLost error; the engine is of no further
    /// use. Nothing for an engine without a link to cut (a local file) or without a way
    /// to cut it.
    virtual void AbortLink() {}
};

using TSqlEngineFactory = std::function<std::unique_ptr<TSqlEngine>()>;

/// Registers (or replaces) the engine of a driver name (case-sensitive).
void RegisterSqlEngine(const QString &driverName, TSqlEngineFactory factory);
/// A new engine of the driver; raises EDatabaseError for an unknown driver name.
/// "SQLite" and "MSSQL" are built in; "IB" is the Firebird client layer's.
std::unique_ptr<TSqlEngine> CreateSqlEngine(const QString &driverName);
QStringList RegisteredSqlEngines();

/// The Firebird engine ("IB"), defined by the Firebird client layer (FbClient.cpp);
/// the registry makes "IB" engines with it.
std::unique_ptr<TSqlEngine> CreateFbEngine();

/// The value of name (any case) in name=value lines; the first one counts; empty when
/// absent.
QString ParamValue(const QStringList &params, const QString &name);

/// One ":NAME" parameter marker of a statement.
struct TParamMarker
{
    QString Name;   ///< without the colon, as written
    int Offset = 0; ///< of the colon, in UTF-16 units
    int Length = 0; ///< colon and name
};

/// The ":NAME" markers of sql, in order: only outside string literals, comments
/// ("--" and C style), quoted names, "::" and PSQL bodies (everything of a CREATE,
/// ALTER or RECREATE of a procedure, trigger, function or package, and of an EXECUTE
/// BLOCK from its AS on).
QVector<TParamMarker> ParamMarkers(const QString &sql);
/// sql with every marker replaced by "?".
QString ReplaceParamMarkers(const QString &sql, const QVector<TParamMarker> &markers);

/// The first table after the statement's outermost FROM (outside literals, comments
/// and sub-selects), quotes removed; empty when there is none or it is a sub-select.
QString FirstTableAfterFrom(const QString &sql);

} // namespace platform
