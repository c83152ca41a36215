#pragma once

#include "DataSet.h"
#include "SqlEngine.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

// Connections, transactions and queries of the data-access pack the family's programs
// use, over our engines (SqlEngine.h): TADConnection picks its engine by DriverName
// ("IB", "MSSQL", "SQLite") and connects with Params (name=value lines); TADQuery is a
// dataset over a connection that fetches its rows in rowsets as the cursor moves and
// stores posted changes with INSERT, UPDATE and DELETE statements on its update table.

namespace platform {

class TADConnection;
class TADQuery;
struct LinkWatch;

/// A transaction of a connection. Every connection has a default one; queries use it
/// unless given another (the engines keep one transaction per connection, so all the
/// transactions of a connection share it).
class TADTransaction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active)

public:
    explicit TADTransaction(QObject *owner = nullptr);
    ~TADTransaction() override;

    TADConnection *Connection() const { return m_connection; }
    void SetConnection(TADConnection *c) { m_connection = c; }
    bool Active() const;
    TSqlIsolation Isolation() const { return m_isolation; }
    /// Applies to the transactions started after it.
    void SetIsolation(TSqlIsolation v) { m_isolation = v; }
    void StartTransaction();
    /// Fetches the rest of the connection's open datasets, then commits.
    void Commit();
    void CommitRetaining();
    /// Fetches the rest of the connection's open datasets, then rolls back.
    void Rollback();
    void RollbackRetaining();

private:
    TADConnection &Checked() const;
    QPointer<TADConnection> m_connection;
    TSqlIsolation m_isolation = xiEngineDefault;
};

/// A database connection.
///
/// When a statement or transaction call fails because the link to the server broke
/// (the engine's LinkLost), the connection tells OnConnectionLost once, while it still
/// reports itself connected, and from then on reports itself disconnected. Its
/// datasets keep their rows and their cached changes, and connecting again makes a new
/// link; Close closes the datasets as usual. Changes stored in a transaction lost
/// before its commit become pending again (the server undid them); when the link broke
/// during the commit itself, Commit raises EOutcomeUnknown and the changes become of
/// unknown outcome: nothing applies them again by itself (TADQuery::CheckUnknownOutcome
/// looks them up).
class TADConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(QString ConnectionName READ ConnectionName WRITE SetConnectionName)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TConnectionLostEvent = std::function<void(TADConnection *Sender, const QString &Message)>;

    explicit TADConnection(QObject *owner = nullptr);
    ~TADConnection() override;

    /// "IB", "MSSQL" or "SQLite"; when empty, the "DriverId" line of Params. The
    /// driver name and the parameters may be read from any thread (the keep-alive's).
    QString DriverName() const;
    void SetDriverName(const QString &v);
    /// name=value lines; names in any case.
    QStringList Params() const;
    void SetParams(const QStringList &v);
    /// Sets (or adds) one name=value line.
    void SetParam(const QString &name, const QString &value);
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool v) { m_loginPrompt = v; }
    QString ConnectionName() const { return m_connectionName; }
    void SetConnectionName(const QString &v) { m_connectionName = v; }

    /// Whether a link to the database is up: false once a call found it broken.
    bool Connected() const;
    /// Whether a call found the link broken since the connection was made.
    bool LinkLost() const { return m_linkLost; }
    /// Whether the call that found the link broken was sending changes to be made
    /// lasting (a commit, a statement outside a transaction): whether the server kept
    /// them is unknown (EOutcomeUnknown). Kept until the connection is made again.
    bool LostWithOutcomeUnknown() const { return m_lostWithOutcomeUnknown; }
    /// A call of the connection that is waiting on its server now: its number (counted
    /// up per call, 0 when none waits) and how long it has waited. Read from any thread
    /// (the keep-alive's).
    struct WaitingCall
    {
        quint64 Number = 0;
        qint64 WaitedMs = 0;
    };
    WaitingCall CallWaiting() const;
    /// Cuts the link to the server; may be called from any thread (the keep-alive's),
    /// so that a statement blocked on a server that stopped answering fails with a lost
    /// link. Nothing while disconnected, or for an engine without a link to cut.
    void AbortLink();
    /// Connecting makes the driver's engine and opens it (raises with the engine's
    /// text); disconnecting closes the connection's datasets first.
    virtual void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    /// The default transaction.
    TADTransaction *Transaction() const { return m_transaction; }
    void SetTransaction(TADTransaction *t);
    bool InTransaction() const;
    void StartTransaction();
    /// Commit and Rollback end the transaction: they first fetch every remaining row of
    /// the connection's open datasets, so the rows stay readable afterwards.
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    TSqlIsolation Isolation() const { return m_isolation; }
    void SetIsolation(TSqlIsolation v);

    /// Runs a statement with positional values, one per distinct ":NAME" in order of
    /// first occurrence; answers the rows it changed.
    qint64 ExecSQL(const QString &sql, const QVariantList &values = {});
    /// The first column of the first row; null when there is no row.
    QVariant ExecSQLScalar(const QString &sql, const QVariantList &values = {});

    /// The engine while connected; raises EDatabaseError when not connected.
    TSqlEngine &Engine() const;
    /// The datasets working on this connection (open or not).
    QList<TADQuery *> DataSets() const;
    /// Fetches every remaining row of the open datasets (before a transaction ends).
    void FetchAllDataSets();

    TNotifyEvent BeforeConnect() const { return m_beforeConnect; }
    void SetBeforeConnect(TNotifyEvent h) { m_beforeConnect = std::move(h); }
    TNotifyEvent AfterConnect() const { return m_afterConnect; }
    void SetAfterConnect(TNotifyEvent h) { m_afterConnect = std::move(h); }
    TNotifyEvent BeforeDisconnect() const { return m_beforeDisconnect; }
    void SetBeforeDisconnect(TNotifyEvent h) { m_beforeDisconnect = std::move(h); }
    TNotifyEvent AfterDisconnect() const { return m_afterDisconnect; }
    void SetAfterDisconnect(TNotifyEvent h) { m_afterDisconnect = std::move(h); }
    /// Called once per link, in the thread of the failing call, when a call found the
    /// link to the server broken; Message is the engine's error text.
    TConnectionLostEvent OnConnectionLost() const { return m_onConnectionLost; }
    void SetOnConnectionLost(TConnectionLostEvent h) { m_onConnectionLost = std::move(h); }

protected:
    /// A call found the link broken (see the class comment): calls OnConnectionLost.
    /// Runs while the connection still reports itself connected; the failing call's
    /// error is raised once this returns.
    virtual void DoConnectionLost(const QString &Message);

private:
    friend class TADQuery;
    friend class TADTransaction;
    friend struct LinkWatch;
    /// Called by the engine's watch when a call failed with a lost link; outcomeUnknown
    /// when the call's changes may have been stored.
    void NoteLinkLost(const QString &message, bool outcomeUnknown);
    /// Called by the engine's watch around each call.
    void CallStarted();
    void CallEnded();
    /// Lets go of a lost link: the datasets' statements, the transaction (its stored
    /// changes become pending again) and the engine; the datasets stay open.
    void ReleaseLostLink();
    /// Replaces the engine; the keep-alive's AbortLink reads it from another thread.
    void SetEngine(std::unique_ptr<TSqlEngine> engine);
    void AttachDataSet(TADQuery *q);
    void DetachDataSet(TADQuery *q);
    /// Tells the datasets that changes they applied are now stored or undone.
    void TellDataSetsTransactionEnded(bool committed);
    /// Tells the datasets that the commit of changes they applied got no answer.
    void TellDataSetsOutcomeUnknown();
    /// Runs the engine's commit; a link lost on the way raises EOutcomeUnknown.
    void RunCommit(const std::function<void()> &commit);

    QString m_driverName, m_connectionName;
    QStringList m_params;
    bool m_loginPrompt = false;
    TSqlIsolation m_isolation = xiEngineDefault;
    std::unique_ptr<TSqlEngine> m_engine;
    // Guards the engine pointer, the driver name and the parameters for readers on
    // other threads; the connection's own thread writes them.
    mutable std::mutex m_engineMutex;
    bool m_linkLost = false;
    bool m_lossReported = false;
    bool m_lostInTransaction = false;
    bool m_committing = false;
    bool m_lostWithOutcomeUnknown = false;
    int m_callDepth = 0;
    std::atomic<quint64> m_callNumber{0};
    // The steady clock's milliseconds when the waiting call started; 0 while none waits.
    std::atomic<qint64> m_callStartedMs{0};
    TADTransaction *m_ownTransaction = nullptr;
    QPointer<TADTransaction> m_transaction;
    QList<QPointer<TADQuery>> m_dataSets;
    TNotifyEvent m_beforeConnect, m_afterConnect, m_beforeDisconnect, m_afterDisconnect;
    TConnectionLostEvent m_onConnectionLost;
};

using TADCustomConnection = TADConnection;

/// A query: a dataset over a connection with SQL and Params. Opening runs the
/// statement and fetches RowsetSize rows at a time as the cursor moves. Posted changes
/// are stored by INSERT, UPDATE and DELETE on UpdateTableName (else the first table
/// after FROM), the row found by the catalogue's primary key (fields with pfInKey),
/// else by every non-blob old value; values are always bound. A change that touches no
/// row raises. With CachedUpdates the changes wait for ApplyUpdates.
class TADQuery : public TDataSet
{
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString UpdateTableName READ UpdateTableName WRITE SetUpdateTableName)
    Q_PROPERTY(bool Unidirectional READ Unidirectional WRITE SetUnidirectional)
    Q_PROPERTY(int RowsetSize READ RowsetSize WRITE SetRowsetSize)
    Q_PROPERTY(bool MacroExpand READ MacroExpand WRITE SetMacroExpand)

public:
    using TExecuteErrorEvent = std::function<void(TADQuery *Query, EDatabaseError &E)>;

    explicit TADQuery(QObject *owner = nullptr);
    ~TADQuery() override;

    TADConnection *Connection() const { return m_connection; }
    void SetConnection(TADConnection *c);
    /// The transaction; the connection's default when none was set.
    TADTransaction *Transaction() const;
    void SetTransaction(TADTransaction *t) { m_transaction = t; }

    /// The statement's lines. Changing the text through the reference is seen at the
    /// next open, execute or Params call; parameters of the same name keep their values.
    QStringList &SQL() { return m_sql; }
    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList &v);
    QString SQLText() const { return m_sql.join(QLatin1Char('\n')); }
    void SetSQLText(const QString &v);

    /// The parameters of the current text, in order of first occurrence.
    TParams &Params();
    TParam &ParamByName(const QString &name) { return Params().ParamByName(name); }
    TParam *FindParam(const QString &name) { return Params().FindParam(name); }

    QString UpdateTableName() const { return m_updateTableName; }
    void SetUpdateTableName(const QString &v) { m_updateTableName = v; }
    bool Unidirectional() const { return TDataSet::Unidirectional(); }
    void SetUnidirectional(bool v);
    int RowsetSize() const { return TDataSet::RowsetSize(); }
    void SetRowsetSize(int v) { TDataSet::SetRowsetSize(v); }
    /// Kept for the pack's option; "!" and "&" are never macros here either way.
    bool MacroExpand() const { return m_macroExpand; }
    void SetMacroExpand(bool v) { m_macroExpand = v; }

    /// Prepares the statement on the connection (opens nothing).
    void Prepare();
    void Unprepare();
    bool Prepared() const { return bool(m_statement); }
    /// Runs a statement without keeping a result (BeforeExecute, then the statement,
    /// then AfterExecute; OnExecuteError on failure, which then raises).
    void ExecSQL();
    /// Sets the text and opens.
    void Open(const QString &sql);
    using TDataSet::Open;
    /// Rows changed by the last ExecSQL or stored change.
    qint64 RowsAffected() const { return m_rowsAffected; }
    /// The rowid SQLite gave the row of the last stored insert; 0 when none (or on
    /// another engine).
    qint64 LastInsertRowId() const { return m_lastInsertRowId; }
    /// The table posted changes go to.
    QString UpdateTable() const;
    /// Looks up, by the update table's key, the rows of the changes whose outcome is
    /// unknown (see TADConnection), reading only: an insert whose row is there with the
    /// values it wrote, an edit whose row holds its new values, and a delete whose row
    /// is gone count as stored for good. Changes without a key value (a key the server
    /// makes, a table without a key) stay unknown. Connects when needed; answers how many
    /// stay unknown.
    int CheckUnknownOutcome();

    TDataSetNotifyEvent BeforeExecute() const { return m_beforeExecute; }
    void SetBeforeExecute(TDataSetNotifyEvent h) { m_beforeExecute = std::move(h); }
    TDataSetNotifyEvent AfterExecute() const { return m_afterExecute; }
    void SetAfterExecute(TDataSetNotifyEvent h) { m_afterExecute = std::move(h); }
    TExecuteErrorEvent OnExecuteError() const { return m_onExecuteError; }
    void SetOnExecuteError(TExecuteErrorEvent h) { m_onExecuteError = std::move(h); }
    /// Reconcile errors are update errors of ApplyUpdates; the same handler type.
    TUpdateErrorEvent OnReconcileError() const { return m_onReconcileError; }
    void SetOnReconcileError(TUpdateErrorEvent h) { m_onReconcileError = std::move(h); }

    /// The rows are a table's: a text too long for its column is refused.
    bool RefusesOverlongText() const override { return true; }

protected:
    void InternalOpen() override;
    bool InternalFetch(int count, std::vector<QVector<QVariant>> &rows) override;
    void InternalClose() override;
    void InternalApply(const TRecordChange &change) override;
    int DoApplyUpdates(int maxErrors) override;
    bool StoreInTransaction() const override { return m_connection && m_connection->InTransaction(); }
    /// The connection is gone or lost (a handler may connect again before it retries).
    bool StoreLinkLost() const override { return !m_connection || !m_connection->Connected(); }
    void InternalRefresh() override;
    void MasterChanged() override;
    bool MasterByParams() const override { return true; }

private:
    friend class TADConnection;
    // A column of the update table among the query's fields.
    struct UpdateColumn
    {
        int def;
        QString name;
        TFieldType type;
        TProviderFlags flags;
    };
    std::vector<UpdateColumn> UpdateColumns(const QString &table);
    std::vector<TSqlValue> BoundValues(const QVector<TParamMarker> &markers);
    QString StatementText(QVector<TParamMarker> &markers);
    void ParseParams();

    QPointer<TADConnection> m_connection;
    QPointer<TADTransaction> m_transaction;
    QStringList m_sql;
    QString m_parsedText;
    TParams m_params;
    QString m_updateTableName;
    bool m_macroExpand = false;
    std::unique_ptr<TSqlStatement> m_statement;
    QString m_preparedText;
    // The INSERT, UPDATE and DELETE statements of posted changes, prepared once per
    // text and run again for every change of the same columns; let go with the
    // select's statement (Unprepare), before the engine goes.
    std::unordered_map<QString, std::unique_ptr<TSqlStatement>> m_changeStatements;
    qint64 m_rowsAffected = -1;
    qint64 m_lastInsertRowId = 0;
    TDataSetNotifyEvent m_beforeExecute, m_afterExecute;
    TExecuteErrorEvent m_onExecuteError;
    TUpdateErrorEvent m_onReconcileError;
};

} // namespace platform
