/*
 * Wraps the Firebird client C API in a database object and transaction objects. TFbDatabase builds
 * the attach parameter block from its parameter list, attaches, detaches, creates and drops, and
 * keeps the list of transactions bound to it; TFbTransaction builds its parameter block, starts
 * and ends work on that attachment and tells its registered clients before and after each end.
 * Failures of the client come back as status vectors, which FbStatusError turns into EFbError with
 * link loss marked. Before a client call the neutral C locale and ICU lookup are set up and errno
 * is cleared, and termination signals are reclaimed after each attach.
 */
#include "FbClient.h"
#include "FbClientStatus.h"

#include "CodePage.h"
#include "FbClientIcu.h"
#include "NeutralCLocale.h"
#include "TerminationSignals.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace platform {

using namespace fbstatus;

namespace {

// The first code of a status vector that tells of the link to the server: a connect
// refused or the link broken; 0 when there is none.
ISC_STATUS LinkCode(const ISC_STATUS *status)
{
    // The vector is a run of typed arguments ending at isc_arg_end; only isc_arg_gds items carry
    // error codes, and the first link-related one found is returned.
    for (const ISC_STATUS *item = status; *item != isc_arg_end;) {
        if (item[0] == isc_arg_gds) {
            switch (item[1]) {
            case isc_connect_reject:
            case isc_net_connect_err:
            case isc_net_connect_listen_err:
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_att_shutdown:
            case isc_net_server_shutdown:
                return item[1];
            default:
                break;
            }
        }
        // A counted C string takes three slots (type, length, pointer); every other argument type
        // takes two.
        item += item[0] == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

// Whether the link code says the link to the server broke.
bool SaysLinkLost(ISC_STATUS code)
{
    // Refused or failed connects never had a link, so only the other link codes count as a lost
    // link.
    return code != 0 && code != isc_connect_reject && code != isc_net_connect_err && code != isc_net_connect_listen_err;
}

// The Turkish text of a failure of the link itself, for the person who reads it (the
// client's own text stays the error's message): none for other failures.
QString LinkUserText(ISC_STATUS code)
{
    // No link code means a plain database error, which keeps only the client's own message.
    if (code == 0)
        return QString();
    // Connect failures and a general network error get the text that asks to check the server and
    // network; the codes of a broken link fall through to the text that the last operation did not
    // complete.
    if (code == isc_connect_reject || code == isc_net_connect_err || code == isc_net_connect_listen_err
        || code == isc_network_error)
        return QStringLiteral("Veritabanı sunucusuna bağlanılamadı: sunucunun çalıştığını ve ağ bağlantısını "
                              "denetleyip yeniden deneyin.");
    return QStringLiteral("Veritabanı sunucusuyla bağlantı koptu; son işlem tamamlanamadı.");
}

} // namespace

EFbError FbStatusError(const intptr_t *status)
{
    // fb_interpret advances cursor through the vector and yields one message per call, until it
    // returns zero; the lines are joined with CRLF.
    QStringList lines;
    const ISC_STATUS *cursor = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << QString::fromUtf8(buffer);
    // Six zeroed bytes keep the five-character SQLSTATE terminated.
    char state[6] = {};
    fb_sqlstate(state, status);
    // status[1] is the first error code of the vector, kept alongside the SQL code and SQLSTATE.
    EFbError error(lines.join(QStringLiteral("\r\n")), int(isc_sqlcode(status)), long(status[1]),
                   QString::fromLatin1(state, 5));
    const ISC_STATUS link = LinkCode(status);
    error.SetLinkLost(SaysLinkLost(link));
    if (const QString userText = LinkUserText(link); !userText.isEmpty())
        error.SetUserText(userText, {});
    return error;
}

namespace {

void AddString(QByteArray &block, char tag, const QByteArray &value)
{
    // The cluster length is a single byte, so longer values cannot be encoded and raise instead of
    // being cut.
    if (value.size() > 255)
        throw EFbError(QStringLiteral("Parameter value too long"));
    block.append(tag);
    block.append(char(value.size()));
    block.append(value);
}

void AddInt(QByteArray &block, char tag, int value)
{
    // Integer cluster: tag, length 4, then the value little-endian, so 30 is written as 1E 00 00
    // 00.
    block.append(tag);
    block.append(char(4));
    for (int i = 0; i < 4; ++i)
        block.append(char((value >> (8 * i)) & 0xff));
}

QString TpbName(const QString &line)
{
    // Lets a line be written with or without the isc_tpb_ prefix and in any case: " ISC_TPB_NoWait
    // " gives "nowait".
    QString name = line.trimmed().toLower();
    if (name.startsWith(QStringLiteral("isc_tpb_")))
        name = name.mid(8);
    return name;
}

} // namespace

void ClearErrnoForEngine()
{
    errno = 0;
}

void KeepTerminationSignals()
{
    // The forced-end hook that shuts the client down is registered once per process; reclaiming
    // the signals runs on every call.
    static std::once_flag registered;
    std::call_once(registered, [] { RunAtForcedEnd([] { fb_shutdown(800, fb_shutrsn_signal); }); });
    ReclaimTerminationSignals();
}

void FbExecuteImmediate(const QString &sql, int dialect)
{
    // The client reads its configuration on its first call of a process.
    EnsureNeutralCLocale();
    // Both handles start at zero so the statement (such as CREATE DATABASE) may attach a database
    // of its own.
    EnsureFbClientFindsIcu();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray text = sql.toUtf8();
    ClearErrnoForEngine();
    isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), static_cast<unsigned short>(dialect), nullptr);
    KeepTerminationSignals();
    // Raises on failure before any detach; on success a database the statement attached is
    // detached, its errors ignored.
    Check(status);
    if (db) {
        ISC_STATUS_ARRAY ignored;
        ClearErrnoForEngine();
        isc_detach_database(ignored, &db);
    }
}

// ---------------------------------------------------------------------------------
// TFbDatabase

TFbDatabase::TFbDatabase(QObject *parent) : QObject(parent)
{
}

TFbDatabase::~TFbDatabase()
{
    try {
        // Close can raise after releasing its handles, and a destructor must not let that escape.
        Close();
    } catch (...) {
        // A destructor must not raise; Close already released the handles.
    }
    // Transactions that still name this database as default lose that pointer so they do not keep
    // a dangling one.
    for (const QPointer<TFbTransaction> &t : std::as_const(m_transactions))
        if (t && t->DefaultDatabase() == this)
            t->SetDefaultDatabase(nullptr);
}

void TFbDatabase::SetDatabaseName(const QString &name)
{
    if (Connected())
        throw EFbError(QStringLiteral("Cannot change the database name of an open connection"));
    m_databaseName = name;
}

void TFbDatabase::SetParams(const QStringList &params)
{
    if (Connected())
        throw EFbError(QStringLiteral("Cannot change the parameters of an open connection"));
    m_params = params;
    // The code page is recomputed at once so EncodeText and DecodeText follow the new character
    // set.
    UpdateCodec();
}

void TFbDatabase::SetConnected(bool value)
{
    if (value == Connected())
        return;
    if (value)
        Open();
    else
        Close();
}

QString TFbDatabase::CharacterSet() const
{
    // lc_ctype takes precedence over CharacterSet; with neither the set is UTF8, and the result is
    // always uppercase.
    QString set = ParamValue(m_params, QStringLiteral("lc_ctype")).trimmed();
    if (set.isEmpty())
        set = ParamValue(m_params, QStringLiteral("CharacterSet")).trimmed();
    return set.isEmpty() ? QStringLiteral("UTF8") : set.toUpper();
}

void TFbDatabase::UpdateCodec()
{
    const QString set = CharacterSet();
    // m_codePage is 0 for UTF-8, the Windows code page number when SingleByteCodePage knows it
    // (WIN1254 gives 1254), and -1 otherwise, which falls back to ToAnsi and FromAnsi.
    if (set == u"UTF8" || set == u"UNICODE_FSS")
        m_codePage = 0;
    else if (set.startsWith(QStringLiteral("WIN")) && SingleByteCodePage::Find(set.mid(3).toInt()))
        m_codePage = set.mid(3).toInt();
    else
        m_codePage = -1;
}

QByteArray TFbDatabase::EncodeText(const QString &text) const
{
    if (m_codePage == 0)
        return text.toUtf8();
    // A positive code page was only stored after Find succeeded for it, so the lookup here finds a
    // table.
    if (m_codePage > 0)
        return SingleByteCodePage::Find(m_codePage)->Encode(text);
    return ToAnsi(text);
}

QString TFbDatabase::DecodeText(const char *data, int length) const
{
    if (m_codePage == 0)
        return QString::fromUtf8(data, length);
    if (m_codePage > 0)
        return SingleByteCodePage::Find(m_codePage)->Decode(QByteArrayView(data, length));
    return FromAnsi(QByteArrayView(data, length));
}

QString TFbDatabase::ConnectionString() const
{
    const QString server = ParamValue(m_params, QStringLiteral("Server")).trimmed();
    if (server.isEmpty())
        return m_databaseName;
    const QString port = ParamValue(m_params, QStringLiteral("Port")).trimmed();
    // Example: Server db1, Port 3050 and name /data/x.fdb give "db1/3050:/data/x.fdb"; without
    // Port, "db1:/data/x.fdb".
    return server + (port.isEmpty() ? QString() : u'/' + port) + u':' + m_databaseName;
}

QByteArray TFbDatabase::BuildDpb() const
{
    QByteArray dpb;
    // The version byte must come first; every parameter after it is a tagged cluster.
    dpb.append(char(isc_dpb_version1));
    QString user = ParamValue(m_params, QStringLiteral("user_name"));
    QString password = ParamValue(m_params, QStringLiteral("password"));
    if (!user.isEmpty())
        AddString(dpb, isc_dpb_user_name, user.toUtf8());
    if (!password.isEmpty())
        AddString(dpb, isc_dpb_password, password.toUtf8());
    // The character set is always sent, so the connection uses the same set as CharacterSet and
    // the codec.
    AddString(dpb, isc_dpb_lc_ctype, CharacterSet().toLatin1());
    const QString role = ParamValue(m_params, QStringLiteral("sql_role_name"));
    if (!role.isEmpty())
        AddString(dpb, isc_dpb_sql_role_name, role.toUtf8());
    // A server that accepts and never answers must not hold the caller for the client's
    // own default of three minutes.
    const QString timeoutText = ParamValue(m_params, QStringLiteral("connect_timeout")).trimmed();
    // A value that does not parse reads as 0 and, like any value not above zero, sends no timeout,
    // leaving the client's own default.
    const int timeout = timeoutText.isEmpty() ? kDefaultConnectTimeout : timeoutText.toInt();
    if (timeout > 0)
        AddInt(dpb, isc_dpb_connect_timeout, timeout);
    // A zero-length flag cluster: the database name passed with the block is UTF-8, as Open
    // encodes it.
    dpb.append(char(isc_dpb_utf8_filename));
    dpb.append(char(0));
    return dpb;
}

void TFbDatabase::Open()
{
    if (Connected())
        return;
    // Refreshes the codec in case the parameters were changed without SetParams taking effect.
    UpdateCodec();
    // Whichever program attaches first, fbclient must never parse its configuration
    // or the engine format numbers with the user's Turkish C locale.
    EnsureNeutralCLocale();
    EnsureFbClientFindsIcu();
    const QByteArray name = ConnectionString().toUtf8();
    const QByteArray dpb = BuildDpb();
    ISC_STATUS_ARRAY status;
    ClearErrnoForEngine();
    isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &m_handle,
                        static_cast<short>(dpb.size()), dpb.constData());
    KeepTerminationSignals();
    if (Failed(status)) {
        // The handle is reset so Connected reports false after a failed attach.
        m_handle = 0;
        throw StatusError(status);
    }
    // A remote name is "host:path", "host/port:path" or a protocol URL; a local file
    // starts with "/" or has no colon at all, and has no link to cut.
    const QString connection = ConnectionString();
    // Only a remote attachment gets a link handle, which AbortLink reads from another thread to
    // cancel its work; "db1:/data/x.fdb" counts, "/data/x.fdb" does not.
    if (!connection.startsWith(u'/') && connection.contains(u':'))
        m_linkHandle = m_handle;
}

void TFbDatabase::CreateDatabase(int pageSize)
{
    if (Connected())
        throw EFbError(QStringLiteral("The database is already open"));
    UpdateCodec();
    // Single quotes are doubled inside the literal, so O'Brien becomes 'O''Brien'.
    auto quoted = [](QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; };
    QString sql = QStringLiteral("CREATE DATABASE ") + quoted(ConnectionString());
    const QString user = ParamValue(m_params, QStringLiteral("user_name"));
    const QString password = ParamValue(m_params, QStringLiteral("password"));
    if (!user.isEmpty())
        sql += QStringLiteral(" USER ") + quoted(user);
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + quoted(password);
    sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET %2").arg(pageSize).arg(CharacterSet());
    // The database is created through a separate immediate statement in this connection's dialect,
    // then attached the usual way.
    FbExecuteImmediate(sql, m_dialect);
    Open();
}

void TFbDatabase::DropDatabase()
{
    if (!Connected())
        throw EFbError(QStringLiteral("The database is not open"));
    // Active transactions are rolled back first; the drop needs the attachment free of them.
    for (const QPointer<TFbTransaction> &t : std::as_const(m_transactions))
        if (t && t->Active())
            t->Rollback();
    ISC_STATUS_ARRAY status;
    // Cleared before the drop so AbortLink cannot target a handle being released.
    m_linkHandle = 0;
    ClearErrnoForEngine();
    isc_drop_database(status, &m_handle);
    Check(status);
    m_handle = 0;
}

void TFbDatabase::Close()
{
    if (!Connected())
        return;
    std::exception_ptr firstError;
    // Iterates a copy because ending a transaction may change m_transactions; every active
    // transaction is ended even after one fails, and the first failure is raised once the
    // attachment is detached.
    for (const QPointer<TFbTransaction> &t : QList<QPointer<TFbTransaction>>(m_transactions)) {
        if (!t || !t->Active())
            continue;
        try {
            t->EndForClose();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    ISC_STATUS_ARRAY status;
    // As in DropDatabase, the link handle is cleared before the handle it mirrors goes away.
    m_linkHandle = 0;
    ClearErrnoForEngine();
    isc_detach_database(status, &m_handle);
    // A dropped connection cannot be detached cleanly; the handle is gone either way.
    m_handle = 0;
    if (firstError)
        std::rethrow_exception(firstError);
}

void TFbDatabase::SetDefaultTransaction(TFbTransaction *transaction)
{
    m_defaultTransaction = transaction;
    // Binds the transaction back only when it has none, which keeps this and SetDefaultDatabase
    // from calling each other in a loop.
    if (transaction && !transaction->DefaultDatabase())
        transaction->SetDefaultDatabase(this);
}

void TFbDatabase::AbortLink()
{
    // The client looks the handle up in its own table, so one that the owning thread
    // detached meanwhile only gets an error back.
    isc_db_handle target = m_linkHandle.load();
    if (target == 0)
        return;
    ISC_STATUS_ARRAY status;
    fb_cancel_operation(status, &target, fb_cancel_abort);
}

bool TFbDatabase::TestConnected()
{
    if (!Connected())
        return false;
    // A cheap info request for the on-disk structure version; any failure of it, a lost link
    // included, reads as not connected.
    const char items[] = {isc_info_ods_version, isc_info_end};
    char result[64];
    ISC_STATUS_ARRAY status;
    isc_database_info(status, &m_handle, sizeof items, items, sizeof result, result);
    return !Failed(status);
}

void TFbDatabase::AddTransaction(TFbTransaction *transaction)
{
    // Each transaction appears once in the list.
    if (!m_transactions.contains(transaction))
        m_transactions.append(transaction);
}

void TFbDatabase::RemoveTransaction(TFbTransaction *transaction)
{
    m_transactions.removeAll(transaction);
    // Also prunes entries whose transaction has been freed.
    m_transactions.removeAll(nullptr);
}

// ---------------------------------------------------------------------------------
// TFbTransaction

TFbTransaction::TFbTransaction(QObject *parent)
    : QObject(parent),
      m_params{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")}
{
}

TFbTransaction::~TFbTransaction()
{
    if (Active()) {
        try {
            // Clients are told before and after, as with an ordinary rollback, and the handle is
            // zeroed even when that fails.
            NotifyEnding();
            ISC_STATUS_ARRAY status;
            isc_rollback_transaction(status, &m_handle);
            m_handle = 0;
            NotifyEnded(false);
        } catch (...) {
            // Freed while active: nothing may raise from here.
        }
        m_handle = 0;
    }
    // The database forgets this transaction so its list holds no freed object.
    if (m_database)
        m_database->RemoveTransaction(this);
}

void TFbTransaction::SetDefaultDatabase(TFbDatabase *database)
{
    if (database == m_database)
        return;
    // An active transaction is bound to its attachment's handle and cannot move.
    if (Active())
        throw EFbError(QStringLiteral("Cannot change the database of an active transaction"));
    if (m_database)
        m_database->RemoveTransaction(this);
    m_database = database;
    if (database) {
        database->AddTransaction(this);
        // The first transaction bound to a database becomes its default.
        if (!database->DefaultTransaction())
            database->SetDefaultTransaction(this);
    }
}

void TFbTransaction::SetParams(const QStringList &params)
{
    // Built only to validate: an invalid list raises here and the old parameters stay.
    BuildTpb(params);  // raises for an unknown line
    m_params = params;
}

void TFbTransaction::SetActive(bool value)
{
    if (value == Active())
        return;
    if (value)
        StartTransaction();
    else if (m_defaultAction == TFbTransactionAction::taCommit)
        Commit();
    else
        Rollback();
}

QByteArray TFbTransaction::BuildTpb(const QStringList &params)
{
    struct Flag { const char *name; char tag; };
    static const Flag flags[] = {
        {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version}, {"nowait", isc_tpb_nowait},
        {"wait", isc_tpb_wait}, {"concurrency", isc_tpb_concurrency},
        {"consistency", isc_tpb_consistency}, {"read", isc_tpb_read}, {"write", isc_tpb_write},
        {"no_auto_undo", isc_tpb_no_auto_undo}, {"ignore_limbo", isc_tpb_ignore_limbo},
        {"autocommit", isc_tpb_autocommit}, {"restart_requests", isc_tpb_restart_requests},
    };
    QByteArray tpb;
    // The version byte first, then one tag per flag line; empty lines are skipped.
    tpb.append(char(isc_tpb_version3));
    for (const QString &line : params) {
        const QString name = TpbName(line);
        if (name.isEmpty())
            continue;
        // Example: "isc_tpb_lock_timeout=10" becomes "lock_timeout=10", read as 10 seconds; a bare
        // "lock_timeout" or a negative number raises.
        if (name.startsWith(QStringLiteral("lock_timeout"))) {
            bool ok = false;
            const int seconds = name.section(u'=', 1).trimmed().toInt(&ok);
            if (!ok || seconds < 0)
                throw EFbError(QStringLiteral("Invalid transaction parameter: ") + line);
            AddInt(tpb, isc_tpb_lock_timeout, seconds);
            continue;
        }
        const auto it = std::find_if(std::begin(flags), std::end(flags),
                                     [&](const Flag &f) { return name == QLatin1String(f.name); });
        // An unknown flag raises with the line as it was written.
        if (it == std::end(flags))
            throw EFbError(QStringLiteral("Invalid transaction parameter: ") + line);
        tpb.append(it->tag);
    }
    return tpb;
}

void TFbTransaction::CheckDatabase() const
{
    if (!m_database)
        throw EFbError(QStringLiteral("The transaction has no database"));
    if (!m_database->Connected())
        throw EFbError(QStringLiteral("The database is not connected"));
}

void TFbTransaction::StartTransaction()
{
    if (Active())
        throw EFbError(QStringLiteral("The transaction is already active"));
    CheckDatabase();
    const QByteArray tpb = BuildTpb(m_params);
    ISC_STATUS_ARRAY status;
    // One database in the list; its handle is read from the attachment at this moment.
    isc_start_transaction(status, &m_handle, 1, m_database->Handle(), static_cast<unsigned short>(tpb.size()),
                          tpb.constData());
    if (Failed(status)) {
        m_handle = 0;
        throw StatusError(status);
    }
}

void TFbTransaction::NotifyClients(const std::function<void(FbTransactionClient *)> &tell)
{
    // Latest first: a dataset registers after the statement under it and must fetch
    // its rows before that statement closes. A client may deregister while being told.
    const std::vector<FbTransactionClient *> clients(m_clients.rbegin(), m_clients.rend());
    for (FbTransactionClient *client : clients)
        if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end())
            tell(client);
}

void TFbTransaction::NotifyEnding()
{
    NotifyClients([](FbTransactionClient *client) { client->TransactionEnding(); });
}

void TFbTransaction::NotifyEnded(bool committed)
{
    NotifyClients([committed](FbTransactionClient *client) { client->TransactionEnded(committed); });
}

void TFbTransaction::RaiseEndError(bool commit, const intptr_t *status)
{
    const EFbError error = StatusError(status);
    // For a commit over a lost link, clients hear that the outcome is unknown before
    // RaiseOutcomeUnknown is called; the ordinary error is raised if that call returns.
    if (commit && error.LinkLost()) {
        // The commit may have reached the server before the link broke.
        NotifyClients([](FbTransactionClient *client) { client->TransactionOutcomeUnknown(); });
        RaiseOutcomeUnknown(error);
    }
    throw error;
}

void TFbTransaction::End(bool commit)
{
    if (!Active())
        throw EFbError(QStringLiteral("The transaction is not active"));
    // Clients are told before the call while the handle is still valid, so a dataset can fetch its
    // remaining rows.
    NotifyEnding();
    ISC_STATUS_ARRAY status;
    if (commit)
        isc_commit_transaction(status, &m_handle);
    else
        isc_rollback_transaction(status, &m_handle);
    if (Failed(status)) {
        // A rollback keeps nothing even when the client could not say so; a failed
        // commit leaves the transaction open, its changes neither kept nor undone.
        if (!commit)
            NotifyEnded(false);
        RaiseEndError(commit, status);
    }
    // On success the handle is cleared first, so clients see the transaction inactive when told it
    // ended.
    m_handle = 0;
    NotifyEnded(commit);
}

void TFbTransaction::EndRetaining(bool commit)
{
    if (!Active())
        throw EFbError(QStringLiteral("The transaction is not active"));
    // No ending notice: a retaining end keeps the same handle and the transaction stays active.
    ISC_STATUS_ARRAY status;
    if (commit)
        isc_commit_retaining(status, &m_handle);
    else
        isc_rollback_retaining(status, &m_handle);
    if (Failed(status)) {
        if (!commit)
            NotifyEnded(false);
        RaiseEndError(commit, status);
    }
    NotifyEnded(commit);
}

void TFbTransaction::Commit()
{
    End(true);
}

void TFbTransaction::Rollback()
{
    End(false);
}

void TFbTransaction::CommitRetaining()
{
    EndRetaining(true);
}

void TFbTransaction::RollbackRetaining()
{
    EndRetaining(false);
}

bool TFbTransaction::AutoCommit() const
{
    // True when any parameter line, with or without the isc_tpb_ prefix, is autocommit.
    return std::any_of(m_params.begin(), m_params.end(),
                       [](const QString &line) { return TpbName(line) == QLatin1String("autocommit"); });
}

void TFbTransaction::EndForClose()
{
    if (!Active())
        return;
    try {
        // Ends the way SetActive(false) would; called by TFbDatabase::Close for each active
        // transaction.
        End(m_defaultAction == TFbTransactionAction::taCommit);
    } catch (...) {
        // The attachment may already be gone; the handle must not outlive it.
        if (m_database && !m_database->TestConnected())
            m_handle = 0;
        else
            throw;
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &m_handle);
        m_handle = 0;
        NotifyEnded(false);
    }
}

void TFbTransaction::AddClient(FbTransactionClient *client)
{
    // Each client is registered once; the order of registration decides the reverse order of
    // notices.
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
}

void TFbTransaction::RemoveClient(FbTransactionClient *client)
{
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

} // namespace platform
