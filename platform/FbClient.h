#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "SqlEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Firebird through its client library's C interface: a database attachment, a
// transaction with its parameter lines, and a statement with named parameters and a
// forward cursor. Without a server in the connection string the embedded engine opens
// the file itself. Every failure raises EFbError, whose text is the server's status
// messages joined with CR LF.

namespace platform {

/// A failure reported by the Firebird client. ErrorCode() is the old-style negative
/// SQL code (-803 for a duplicate key, -901 for a lock conflict...); 0 when the failure
/// did not come from the server.
class EFbError : public ESqlEngineError
{
public:
    EFbError(const QString &message, int sqlCode = 0, long gdsCode = 0, const QString &sqlState = QString())
        : ESqlEngineError(message, sqlCode), m_gdsCode(gdsCode), m_sqlState(sqlState) {}
    int SqlCode() const { return ErrorCode(); }
    /// The first error code of the status vector (isc_... numbers).
    long GdsCode() const { return m_gdsCode; }
    QString SqlState() const { return m_sqlState; }

private:
    long m_gdsCode;
    QString m_sqlState;
};

/// The error of a client status vector: its messages joined with CR LF.
EFbError FbStatusError(const intptr_t *status);

class TFbTransaction;

/// Seconds an attachment waits for its server when the parameters name no time-out.
constexpr int kDefaultConnectTimeout = 15;

/// One attachment to a Firebird database.
/// DatabaseName is a file path for the embedded engine, or "host[/port]:path". The
/// parameter lines take "user_name", "password", "lc_ctype" (default UTF8),
/// "sql_role_name" and "connect_timeout" (seconds a server gets to accept the attachment;
/// kDefaultConnectTimeout when absent, 0 for the client's own default); "Server",
/// "Port", "User_Name", "Password" and "CharacterSet" are accepted too, Server and Port
/// then prefixing the path.
class TFbDatabase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(int SQLDialect READ SQLDialect WRITE SetSQLDialect)

public:
    explicit TFbDatabase(QObject *parent = nullptr);
    ~TFbDatabase() override;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList &params);
    int SQLDialect() const { return m_dialect; }
    void SetSQLDialect(int dialect) { m_dialect = dialect; }

    bool Connected() const { return m_handle != 0; }
    void SetConnected(bool value);
    /// Attaches; raises EFbError (wrong password, missing file, server down).
    void Open();
    /// Ends every transaction of this database with its default action (commit
    /// unless set otherwise), then detaches. A connection the server already dropped
    /// is released without raising.
    void Close();

    /// The transaction statements use when they are given none.
    TFbTransaction *DefaultTransaction() const { return m_defaultTransaction; }
    void SetDefaultTransaction(TFbTransaction *transaction);

    /// Creates the database file DatabaseName names (user, password and character set
    /// from the parameter lines) and stays attached to it.
    void CreateDatabase(int pageSize = 8192);
    /// Drops the attached database: its file is deleted.
    void DropDatabase();

    /// Cuts the attachment's link to its server; may be called from any thread. A call
    /// that another thread has blocked on the link (a server that stopped answering)
    /// returns with a network error; the attachment is of no further use. Nothing while
    /// closed or for the embedded engine's attachments.
    void AbortLink();

    /// Asks the server something harmless; false when the attachment is gone.
    bool TestConnected();

    /// The connection string handed to the client: Server and Port folded in.
    QString ConnectionString() const;
    /// The character set the connection speaks (upper case).
    QString CharacterSet() const;
    /// Text as the connection sends it, and back.
    QByteArray EncodeText(const QString &text) const;
    QString DecodeText(const char *data, int length) const;

    /// The client's attachment handle (0 when closed), for the statement classes.
    unsigned int *Handle() { return &m_handle; }

    /// Transactions that name this database as their default one.
    const QList<QPointer<TFbTransaction>> &Transactions() const { return m_transactions; }
    void AddTransaction(TFbTransaction *transaction);
    void RemoveTransaction(TFbTransaction *transaction);

private:
    QByteArray BuildDpb() const;
    void UpdateCodec();

    QString m_databaseName;
    QStringList m_params;
    int m_dialect = 3;
    unsigned int m_handle = 0;
    // The handle AbortLink may cut from another thread: a remote attachment's, while open.
    std::atomic<unsigned int> m_linkHandle{0};
    int m_codePage = 0;  // 0: UTF-8; -1: the ANSI code page; else a single-byte page
    QPointer<TFbTransaction> m_defaultTransaction;
    QList<QPointer<TFbTransaction>> m_transactions;
};

/// Something that holds a cursor on a transaction, or changes stored in it: told before
/// the transaction ends, so that a dataset can fetch its remaining rows and a statement
/// can close, and after it committed or rolled back (retaining or not), so that a
/// dataset knows whether the changes it stored there stayed.
class FbTransactionClient
{
public:
    virtual ~FbTransactionClient() = default;
    virtual void TransactionEnding() = 0;
    virtual void TransactionEnded(bool committed) { Q_UNUSED(committed); }
    /// The link broke while the transaction was committing: whether the server kept
    /// what was stored in it is unknown.
    virtual void TransactionOutcomeUnknown() {}
};

/// What a transaction does when its database closes while it is active.
enum class TFbTransactionAction { taCommit, taRollback };

/// A Firebird transaction. Its parameter lines are the ones of the family's Firebird
/// programs: "read_committed", "rec_version", "nowait" (the default), "concurrency",
/// "consistency", "wait", "no_rec_version", "read", "write", "lock_timeout=N",
/// "no_auto_undo", "ignore_limbo", "autocommit"; the "isc_tpb_" prefix is allowed.
class TFbTransaction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)

public:
    explicit TFbTransaction(QObject *parent = nullptr);
    ~TFbTransaction() override;

    TFbDatabase *DefaultDatabase() const { return m_database; }
    void SetDefaultDatabase(TFbDatabase *database);
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList &params);
    TFbTransactionAction DefaultAction() const { return m_defaultAction; }
    void SetDefaultAction(TFbTransactionAction action) { m_defaultAction = action; }

    bool Active() const { return m_handle != 0; }
    bool InTransaction() const { return Active(); }
    void SetActive(bool value);

    void StartTransaction();
    /// Ends the transaction. Datasets on it first fetch their remaining rows (they
    /// stay open on what they hold); statements close their cursors. Afterwards the
    /// datasets that stored changes in it learn whether they stayed; a failed rollback
    /// counts as rolled back, a failed commit as not ended. A commit whose link broke
    /// before its answer came raises EOutcomeUnknown.
    void Commit();
    void Rollback();
    /// Commit or roll back, keeping the transaction and its open cursors alive; the
    /// datasets are told as above.
    void CommitRetaining();
    void RollbackRetaining();
    /// Whether each statement commits on its own ("autocommit"): then a rollback undoes
    /// nothing already stored.
    bool AutoCommit() const;

    /// The transaction parameter block of the lines; raises EFbError for a line it
    /// does not know.
    static QByteArray BuildTpb(const QStringList &params);

    unsigned int *Handle() { return &m_handle; }
    void AddClient(FbTransactionClient *client);
    void RemoveClient(FbTransactionClient *client);

    /// Ends the transaction the way a closing database does, without raising when the
    /// attachment is already gone.
    void EndForClose();

private:
    void CheckDatabase() const;
    void NotifyClients(const std::function<void(FbTransactionClient *)> &tell);
    void NotifyEnding();
    void NotifyEnded(bool committed);
    /// Raises the error of a failed end: EFbError, or EOutcomeUnknown for a commit
    /// whose link broke, after the clients were told.
    [[noreturn]] void RaiseEndError(bool commit, const intptr_t *status);
    void End(bool commit);
    void EndRetaining(bool commit);

    QPointer<TFbDatabase> m_database;
    QStringList m_params;
    TFbTransactionAction m_defaultAction = TFbTransactionAction::taCommit;
    unsigned int m_handle = 0;
    std::vector<FbTransactionClient *> m_clients;
};

/// Sets the calling thread's errno to 0 before a call into the client library that may
/// open or remove the engine's shared files (attach, create, detach, drop, a service).
/// The embedded engine opens those files in a loop that retries an fstat for as long as
/// errno says EINTR, without looking at whether the fstat failed; an EINTR left over from
/// a system call a signal interrupted earlier on this thread (the event loop's poll,
/// woken by SIGTERM) makes that loop spin for ever. Only an error of the call itself may
/// count.
void ClearErrnoForEngine();

/// Called after a call into the client library that attaches or creates a database or
/// attaches a service. The client puts handlers of its own for SIGINT and SIGTERM in
/// place on its first such call; where the program owns those signals
/// (OwnTerminationSignals), its handlers take their place again, and the client's
/// shutdown runs at a forced end instead.
void KeepTerminationSignals();

/// Runs a statement that needs no database handle: CREATE DATABASE. Raises EFbError.
void FbExecuteImmediate(const QString &sql, int dialect = 3);

} // namespace platform

// The statement class and its column type (FbClientStatement.h) belong to this interface.
#include "FbClientStatement.h"
