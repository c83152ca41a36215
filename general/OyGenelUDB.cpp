// Connections, statements, scripts and transactions of the general-services component.

#include "OyGenelU.h"

#include "FbClient.h"
#include "FbClientScript.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyAdQueryDialect.h"
#include "OyDebugViewerLib.h"
#include "OyIBQuery.h"
#include "SerialDate.h"
#include "SqlConnection.h"
#include "UThreadStringList.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <stdexcept>

using namespace platform;

namespace {

// The cursor index last set by SetScreenCursor, shared by every caller in the process. 0 is the
// arrow; any other value means this code has pushed exactly one override cursor.
int g_screenCursor = 0;

// The busy cursor for the length of a scope, when asked for.
class BusyCursorScope
{
public:
    // With on set, the busy cursor (1) is shown until Release runs or the scope ends.
    explicit BusyCursorScope(bool on) : m_on(on)
    {
        if (m_on)
            TOyGenelCmp::SetScreenCursor(1);
    }
    // The destructor releases too, so the cursor comes back when an exception leaves the scope.
    ~BusyCursorScope() { Release(); }
    // Release sets the shared cursor to 0 whatever set it before, and only once per scope. The
    // catch blocks call it before rolling back, so the arrow returns before the error travels on.
    void Release()
    {
        if (m_on)
            TOyGenelCmp::SetScreenCursor(0);
        m_on = false;
    }

private:
    bool m_on;
};

// A millisecond counter that wraps at 32 bits, like the system's tick count.
quint32 TickCount()
{
    using namespace std::chrono;
    // Truncating to 32 bits wraps the count about every 49.7 days (2^32 ms). ServerClockStep
    // treats a value that did not grow as a wrap.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Nothing is done for a null connection, a connection without a transaction, or a transaction that
// is already active.
void StartDefaultTransaction(TADConnection *connection)
{
    if (connection && connection->Transaction() && !connection->Transaction()->Active())
        connection->Transaction()->StartTransaction();
}

// An engine error gives its own message(); any other exception gives its what() text read as
// UTF-8.
QString ErrorText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const EDatabaseError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

// The lines of every list, each ended by separator; the lists are emptied.
QStringList TakeScriptLines(const QList<QStringList *> &lists, const QString &separator)
{
    // Null lists are skipped. The separator is appended to every line as it is, so an empty
    // separator leaves the lines unchanged. The source lists are emptied even when the script
    // later fails.
    QStringList lines;
    for (QStringList *list : lists) {
        if (!list)
            continue;
        for (const QString &line : std::as_const(*list))
            lines << line + separator;
        list->clear();
    }
    return lines;
}

QString StatementPlace(const FbScriptStatement &statement)
{
    return QStringLiteral("\r\nLine %1: %2").arg(statement.line).arg(statement.text);
}

QString SqlQuotedText(QString text)
{
    // Doubles every quote inside the text, so O'Brien becomes 'O''Brien'.
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Moves ServerDate on by the ticks that passed since BaslangicSure. Without a master database it
// does nothing.
void ServerClockStep(TOyGenelCmp *genel)
{
    if (!genel->Master_DB)
        return;
    const quint32 now = TickCount();
    // For example, with BaslangicSure at 5000 and now at 6003, the server date advances by 1003
    // ms.
    if (now > genel->BaslangicSure)
        genel->ServerDate = genel->ServerDate.addMSecs(qint64(now - genel->BaslangicSure));
    else
        // The counter wrapped or stood still: ask the server again.
        genel->ServerDate = SerialDate::ToDateTime(genel->GetServerDate(genel->Master_DB));
    // The base is reset on every step, so each step adds only the time since the previous step.
    genel->BaslangicSure = now;
}

} // namespace

// --- connecting -------------------------------------------------------------------

void TOyGenelCmp::ConnectDatabase(TADConnection *SourceDB, TADConnection *DestDB, const QString &DatabaseName,
                                  bool Connected)
{
    // The destination is closed before its settings change. It takes the source's parameters and
    // driver, but its own database name.
    DestDB->Close();
    DestDB->SetParams(SourceDB->Params());
    DestDB->SetParam(QStringLiteral("Database"), DatabaseName);
    DestDB->SetDriverName(SourceDB->DriverName());
    // A failed connect is rethrown as EDatabaseError, with a translated "database ... connection
    // failed" prefix in front of the engine's text.
    try {
        DestDB->SetConnected(Connected);
    } catch (const std::exception &e) {
        const QString failed = _(QStringLiteral("Veritabanı")) + QStringLiteral(" : ") + DatabaseName + u' '
                               + _(QStringLiteral("Bağlantısı Başarısız!")) + QStringLiteral("\r\n");
        // The engine's text stays in the message; a person reads its Turkish text, when
        // it has one (a server that refused or could not be reached).
        const auto *engine = dynamic_cast<const EDatabaseError *>(&e);
        // When the engine has a user text, the error also carries the format "%1%2" with the
        // prefix and the translated user message as its arguments; otherwise it carries the
        // combined message only.
        if (engine && !engine->UserText().isEmpty())
            throw EDatabaseError(failed + ErrorText(e), QStringLiteral("%1%2"),
                                 {failed, engine->UserMessage([this](const QString &text) { return _(text); })});
        throw EDatabaseError(failed + ErrorText(e));
    }
    // The default transaction is started only when the destination is meant to be connected.
    if (Connected)
        StartDefaultTransaction(DestDB);
}

void TOyGenelCmp::ConnectDatabaseT(TThreadStringList *SourceDBParams, TThreadStringList *StrParams,
                                   TADConnection *DestDB, const QString &DatabaseName, bool Connected)
{
    // ThreadCriticalSec serialises the connects made from threads. The parameters come from the
    // thread list's text split at line feeds, with empty lines dropped, and the driver comes from
    // its DriverName value. Unlike ConnectDatabase, a failure is passed on unchanged.
    QMutexLocker lock(&ThreadCriticalSec);
    DestDB->Close();
    DestDB->SetParams(SourceDBParams->Text().split(u'\n', Qt::SkipEmptyParts));
    DestDB->SetParam(QStringLiteral("Database"), DatabaseName);
    DestDB->SetDriverName(StrParams->Values(QStringLiteral("DriverName")));
    DestDB->SetConnected(Connected);
    if (Connected)
        StartDefaultTransaction(DestDB);
}

bool TOyGenelCmp::ConnectionLost(TADConnection *Connection, const QString &ErrorMsg)
{
    // Each entry is lowercase and is matched as a substring of the lowercased message.
    static const char *const lostTexts[] = {
        "connection lost",
        "zorla kapatıldı",
        "session provider: physical connection is not usable",
        // Firebird's client and FreeTDS on Linux.
        "error reading data from the connection",
        "error writing data to the connection",
        "read from the server failed",
        "write to the server failed",
    };
    const QString message = ErrorMsg.toLower();
    bool lost = false;
    for (const char *text : lostTexts)
        lost = lost || message.contains(QString::fromUtf8(text));
    // A refused connect says this too; only a connection still up has lost its server.
    if (!lost && message.contains(QLatin1String("unable to complete network")) && Connection && Connection->Connected())
        lost = true;
    if (!lost)
        return false;
    QString text = _(QStringLiteral("Dikkat : Veritabanı bağlantısı koptu!.^MŞimdi program kapatılacaktır."));
    // A save was under way when the link broke: the clerk must check it before entering
    // it again, or it may be stored twice.
    if (Connection && Connection->LostWithOutcomeUnknown()) {
        const QString unknown = _(platform::EOutcomeUnknown::UserTextOfUnknownOutcome());
        AddError(unknown);
        text += QStringLiteral("\r\n\r\n") + unknown;
    }
    // When the connection is lost, the message is shown and the application is told to terminate.
    // The method answers true only in that case; any other error gives false and leaves everything
    // untouched.
    MesajBilgi(text, 1);
    ApplicationTerminate();
    return true;
}

// --- queries ------------------------------------------------------------------------

TOyAdQuery *TOyGenelCmp::QueryCreate(TADConnection *Connection, const QString &Sql, bool UniDirectional,
                                     QObject *AOwner)
{
    // The unique_ptr frees the query if Open throws.
    auto query = std::make_unique<TOyAdQuery>();
    query->SetSQLText(Sql);
    query->SetUnidirectional(UniDirectional);
    query->SetConnection(Connection);
    // A query made without a connection also gets no transaction.
    if (Connection)
        query->SetTransaction(Connection->Transaction());
    // Blank or whitespace-only SQL leaves the query closed, so the caller can set the statement
    // later.
    if (!Sql.trimmed().isEmpty())
        query->Open();
    // Passing this as the owner leaves the query without a parent, and the caller must free it. A
    // null owner hands it to the application instance.
    if (AOwner != this)
        query->setParent(AOwner ? AOwner : QCoreApplication::instance());
    return query.release();
}

std::unique_ptr<TOyAdQuery> TOyGenelCmp::QueryCreateT(TADConnection *Connection, const QString &Sql,
                                                      bool UniDirectional)
{
    // The lock is held while the query is created and opened. The returned query has no parent and
    // is freed by the unique_ptr.
    QMutexLocker lock(&ThreadCriticalSec);
    return std::unique_ptr<TOyAdQuery>(QueryCreate(Connection, Sql, UniDirectional, this));
}

TOyIBQuery *TOyGenelCmp::QueryCreateIB(TFbDatabase *Connection, const QString &Sql, bool UniDirectional)
{
    auto query = std::make_unique<TOyIBQuery>();
    query->SetSQLText(Sql);
    query->SetUnidirectional(UniDirectional);
    query->SetDatabase(Connection);
    if (Connection)
        query->SetTransaction(Connection->DefaultTransaction());
    if (!Sql.trimmed().isEmpty())
        query->Open();
    // Unlike QueryCreate, the query always belongs to the application instance.
    query->setParent(QCoreApplication::instance());
    return query.release();
}

TFbTransaction *TOyGenelCmp::CreateTransactionIB(TFbDatabase *aConnection)
{
    // The transaction is owned by the database's parent, not by the database.
    auto *transaction = new TFbTransaction(aConnection->parent());
    transaction->SetDefaultDatabase(aConnection);
    // Read-committed with record versions and no waiting on lock conflicts: a conflicting update
    // fails at once instead of blocking.
    transaction->SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    return transaction;
}

void TOyGenelCmp::ExecProc(TOyAdQuery *Query)
{
    StartDefaultTransaction(Query->Connection());
    Query->ExecSQL();
    // On SQL Server the statement is committed at once; on other databases committing is left to
    // the caller.
    if (FDatabaseType == dbtSQLServer)
        TrsCommit(Query->Connection());
}

// --- single statements --------------------------------------------------------------

QVariant TOyGenelCmp::SQLCalistir1(TADConnection *Connection, const QString &SQLStr, const QVariant &DefaultValue,
                                   bool ShowException, bool AExecSQL)
{
    // The result stays DefaultValue when a failure is swallowed, when there is no row, or when the
    // first column is null.
    QVariant result = DefaultValue;
    TOyAdQuery query;
    query.SetConnection(Connection);
    if (!Connection->Connected())
        Connection->Open();
    StartDefaultTransaction(Connection);
    query.SetSQLText(SQLStr);
    const QString lower = SQLStr.toLower();
    // ExecSQL is used for statements that start with insert into, delete from or update, for any
    // statement when AExecSQL is set, or when "select" appears nowhere in the text. For example,
    // "exec P" is executed, while "with x as (select 1) select * from x" is opened.
    const bool change = lower.left(11) == QLatin1String("insert into") || lower.left(11) == QLatin1String("delete from")
                        || lower.left(7) == QLatin1String("update ");
    try {
        if (change || AExecSQL || !lower.contains(QLatin1String("select")))
            query.ExecSQL();
        else
            query.Open();
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        // With ShowException, what the transaction holds is committed before the error is
        // rethrown. Otherwise the error is traced and the commit below still runs.
        if (ShowException) {
            TrsCommit(Connection);
            throw EDatabaseError(text);
        }
        DebugTrace(text, QStringLiteral("SQLCalistir1"));
    }
    TrsCommit(Connection);
    // Only an open result that has at least one column and one row supplies a value: field 0 of
    // its first row.
    if (query.Active() && query.FieldCount() > 0 && !query.IsEmpty()) {
        result = query.Fields()[0]->Value();
        if (!result.isValid() || result.isNull())
            result = DefaultValue;
    }
    return result;
}

bool TOyGenelCmp::SQLCalistir2(TOyAdQuery *Query, const QString &SQLStr)
{
    // Reopens Query with the new SQL. The answer is true when the result has rows; errors pass to
    // the caller.
    if (Query->Transaction() && !Query->Transaction()->Active())
        Query->Transaction()->StartTransaction();
    Query->Close();
    Query->SetSQLText(SQLStr);
    Query->Open();
    return !Query->IsEmpty();
}

QVariant TOyGenelCmp::SQLCalistirIB1(TFbSQL *IBSQL, const QString &SQLStr, const QVariant &DefaultValue,
                                     bool SonucuKapat, bool Commit)
{
    QVariant result = DefaultValue;
    // A closed database is opened and an inactive transaction is started before the statement
    // runs.
    if (IBSQL->Database() && !IBSQL->Database()->Connected())
        IBSQL->Database()->Open();
    TFbTransaction *transaction = IBSQL->Transaction();
    if (transaction && !transaction->Active())
        transaction->StartTransaction();
    IBSQL->Close();
    IBSQL->SetSQL(SQLStr);
    try {
        IBSQL->ExecQuery();
        // The value is field 0 of the first row, and only when the statement returns columns and a
        // row.
        if (IBSQL->FieldCount() > 0 && IBSQL->Open() && !IBSQL->Eof()) {
            const QVariant value = IBSQL->Field(0);
            result = value.isValid() && !value.isNull() ? value : DefaultValue;
        }
        // The commit runs only when the statement succeeds. Any error is traced and swallowed, and
        // the caller gets DefaultValue.
        if (Commit)
            TrsCommitIB(transaction);
    } catch (const std::exception &e) {
        DebugTrace(ErrorText(e), QStringLiteral("SQLCalistirIB1"));
    }
    // With SonucuKapat the statement is closed after its value is read.
    if (SonucuKapat)
        IBSQL->Close();
    return result;
}

namespace {

// Shared by SQLCalistirIB2 and SQLCalistirIB4. It opens the database and starts the transaction
// when needed, then reopens the query with sql and answers whether it has rows.
template <typename FbQuery>
bool ReopenFbQuery(FbQuery *query, const QString &sql)
{
    if (query->Database() && !query->Database()->Connected())
        query->Database()->Open();
    if (query->Transaction() && !query->Transaction()->Active())
        query->Transaction()->StartTransaction();
    query->Close();
    query->SetSQLText(sql);
    query->Open();
    // A bidirectional result is moved one row on and then back to its first row.
    if (!query->Unidirectional()) {
        query->Next();
        query->First();
    }
    return !query->IsEmpty();
}

} // namespace

bool TOyGenelCmp::SQLCalistirIB2(TOyIBQuery *Query, const QString &SQLStr)
{
    return ReopenFbQuery(Query, SQLStr);
}

QVariant TOyGenelCmp::SQLCalistirIB3(TFbTransaction *Trs, const QString &SQLStr, const QVariant &DefaultValue,
                                     bool Commit)
{
    // A temporary statement on Trs and its default database. It is closed after its value is read
    // and destroyed on return.
    TFbSQL statement;
    statement.SetDatabase(Trs->DefaultDatabase());
    statement.SetTransaction(Trs);
    return SQLCalistirIB1(&statement, SQLStr, DefaultValue, true, Commit);
}

bool TOyGenelCmp::SQLCalistirIB4(TFbDataSet *DataSet, const QString &SQLStr)
{
    return ReopenFbQuery(DataSet, SQLStr);
}

// --- scripts ----------------------------------------------------------------------

bool TOyGenelCmp::SQLCalistirScr(TADConnection *Connection, const QList<QStringList *> &List, bool Commit,
                                 const QString &CommandEndChar, bool CursorChange)
{
    // Answers false, doing nothing, without a connected connection or without lists. Answers true
    // on success; a failing statement throws.
    if (!Connection || !Connection->Connected() || List.isEmpty())
        return false;
    // The destructor restores the cursor on every way out.
    BusyCursorScope cursor(CursorChange);
    StartDefaultTransaction(Connection);
    // ";" is only the splitting default. The lines are joined with CommandEndChar itself, so with
    // an empty CommandEndChar the lines must already end in ";". For example, lines A and B with
    // ";" give "A;\r\nB;".
    const QString terminator = CommandEndChar.isEmpty() ? QStringLiteral(";") : CommandEndChar;
    QString script = ConvertSQLDialect(Connection, TakeScriptLines(List, CommandEndChar).join(QStringLiteral("\r\n")));
    // On SQL Server, SET NOCOUNT ON is the script's first statement.
    if (FDatabaseType == dbtSQLServer)
        script.prepend(QStringLiteral("SET NOCOUNT ON") + terminator + QStringLiteral("\r\n"));
    // Cleared so that an earlier failure does not make this run throw.
    FUpdateError.clear();
    if (OySqlEcho::SwitchOn())
        OySqlEcho::Write(QStringLiteral("sqlquery2.txt"), OySqlEcho::LocalBytes(script), false);
    // Each statement goes to the server as a batch of its own, and a variable of the
    // rewriting lives only in its batch: each batch declares what it uses.
    const bool sqlServer = Connection->DriverName() == QLatin1String("MSSQL");
    // Statements run in order. The first failure records its text and place and stops the loop;
    // earlier statements stay in the open transaction and are not rolled back here.
    for (FbScriptStatement statement : SplitSqlScript(script, terminator)) {
        if (sqlServer)
            statement.text = OyAdQueryDialect::DeclareBatchVariables(statement.text);
        try {
            Connection->ExecSQL(statement.text);
        } catch (const std::exception &e) {
            FUpdateError = ErrorText(e) + StatementPlace(statement);
            break;
        }
    }
    if (!FUpdateError.isEmpty())
        throw EDatabaseError(FUpdateError);
    // Without Commit, the caller must commit or roll back, as TrsCommitA does.
    if (Commit && Connection->Transaction())
        TrsCommit(Connection);
    return true;
}

bool TOyGenelCmp::SQLCalistirScrIB(TFbTransaction *Trs, const QList<QStringList *> &List, bool Commit,
                                   const QString &CommandEndChar, bool CursorChange)
{
    // Answers false without a transaction, a connected default database or lists.
    if (!Trs || !Trs->DefaultDatabase() || !Trs->DefaultDatabase()->Connected() || List.isEmpty())
        return false;
    BusyCursorScope cursor(CursorChange);
    if (!Trs->Active())
        Trs->StartTransaction();
    TFbScript script;
    script.SetDatabase(Trs->DefaultDatabase());
    script.SetTransaction(Trs);
    script.SetTerminator(CommandEndChar.isEmpty() ? QStringLiteral(";") : CommandEndChar);
    // Each reported error overwrites FUpdateError, so the last one reported is thrown. The handler
    // leaves its bool argument untouched.
    script.SetOnError([this](TFbScript *, const EDatabaseError &error, const FbScriptStatement &statement, bool &) {
        FUpdateError = error.message() + StatementPlace(statement);
    });
    script.SetScript(TakeScriptLines(List, CommandEndChar));
    FUpdateError.clear();
    if (OySqlEcho::SwitchOn())
        OySqlEcho::Write(QStringLiteral("sqlquery2.txt"), OySqlEcho::LocalBytes(script.Script().join(u'\n')), false);
    script.ExecuteScript();
    // On error the transaction is rolled back only when this call owns the commit; otherwise it is
    // left to the caller.
    if (!FUpdateError.isEmpty()) {
        if (Commit)
            TrsRollbackIB(Trs);
        throw EDatabaseError(FUpdateError);
    }
    if (Commit)
        TrsCommitIB(Trs);
    return true;
}

// --- transactions -----------------------------------------------------------------

void TOyGenelCmp::TrsCommit(TADConnection *Connection)
{
    // Does nothing without an active transaction on the connection.
    if (!Connection || !Connection->Transaction() || !Connection->Transaction()->Active())
        return;
    // Firebird commits with CommitRetaining, which keeps the transaction context open. Other
    // databases commit fully.
    if (FDatabaseType == dbtFirebird)
        Connection->Transaction()->CommitRetaining();
    else
        Connection->Transaction()->Commit();
}

void TOyGenelCmp::TrsRollBack(TADConnection *Connection)
{
    // Rolls back with retaining on every database type.
    if (Connection && Connection->Transaction() && Connection->Transaction()->Active())
        Connection->Transaction()->RollbackRetaining();
}

void TOyGenelCmp::TrsCommitIB(TFbTransaction *Trs)
{
    if (Trs && Trs->Active())
        Trs->CommitRetaining();
}

void TOyGenelCmp::TrsRollbackIB(TFbTransaction *Trs)
{
    if (Trs && Trs->Active())
        Trs->RollbackRetaining();
}

void TOyGenelCmp::TrsRollbackA(const QList<TOyAdQuery *> &Query)
{
    // Drops the cached changes of each active query; null and closed queries are skipped.
    for (TOyAdQuery *query : Query)
        if (query && query->Active())
            query->CancelUpdates();
}

void TOyGenelCmp::TrsCommitA(TADConnection *Connection, const QList<TOyAdQuery *> &Query,
                             const QList<QStringList *> &SQLList, bool CursorChange, bool Commit)
{
    // Applies every query's cached updates, then runs the script lists without committing. Only
    // after both succeed are the caches cleared with CommitUpdates, and then the transaction is
    // committed when Commit is set.
    BusyCursorScope cursor(CursorChange);
    try {
        StartDefaultTransaction(Connection);
        for (TOyAdQuery *query : Query)
            if (query && query->Active() && query->UpdatesPending() && query->ApplyUpdates(-1) > 0)
                throw EDatabaseError(query->GetLastError());
        // The lists are emptied here. Empty lists or a disconnected connection make this a silent
        // no-op.
        SQLCalistirScr(Connection, SQLList, false, QStringLiteral(";"), false);
        for (TOyAdQuery *query : Query)
            if (query && query->Active())
                query->CommitUpdates();
        if (Commit)
            TrsCommit(Connection);
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        cursor.Release();
        // On any failure the transaction is rolled back with retaining, and the first query, if it
        // still has pending changes, is put back into edit state. The error is then rethrown.
        TrsRollBack(Connection);
        TOyAdQuery *first = Query.isEmpty() ? nullptr : Query.first();
        if (first && first->Active() && first->UpdatesPending())
            first->Edit();
        throw EDatabaseError(text);
    }
}

void TOyGenelCmp::TrsCommitA1(TADConnection *Connection, const QList<TOyAdQuery *> &Query,
                              const QList<QStringList *> &SQLList, bool CursorChange, bool Commit)
{
    // The lists are ours from here on, whatever happens.
    std::vector<std::unique_ptr<QStringList>> owned;
    for (QStringList *list : SQLList)
        owned.emplace_back(list);
    TrsCommitA(Connection, Query, SQLList, CursorChange, Commit);
}

void TOyGenelCmp::TrsCommitB(TADConnection *Connection, const QList<TOyAdQuery *> &Query,
                             const QList<QStringList *> &SQLList, TADConnection *MhConnection, QStringList *MhList)
{
    // The work of both connections is applied without committing. The main connection is committed
    // first, then MhConnection; MhConnection's list is run only while it is connected.
    BusyCursorScope cursor(true);
    try {
        TrsCommitA(Connection, Query, SQLList, false, false);
        if (MhConnection && MhConnection->Connected())
            TrsCommitA(MhConnection, {}, {MhList}, false, false);
        TrsCommit(Connection);
        if (MhConnection)
            TrsCommit(MhConnection);
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        cursor.Release();
        // On failure the main transaction gets a full Rollback, not a retaining one. A failed Edit
        // on the first query is only traced, and MhConnection is rolled back with retaining.
        if (Connection && Connection->Transaction() && Connection->Transaction()->Active())
            Connection->Transaction()->Rollback();
        TOyAdQuery *first = Query.isEmpty() ? nullptr : Query.first();
        if (first && first->Active()) {
            try {
                first->Edit();
            } catch (const std::exception &editError) {
                DebugTrace(ErrorText(editError), QStringLiteral("TrsCommitB"));
            }
        }
        if (MhConnection && MhConnection->Transaction() && MhConnection->Transaction()->Active())
            TrsRollBack(MhConnection);
        throw EDatabaseError(text);
    }
}

// --- aliases and conditions -------------------------------------------------------

QString TOyGenelCmp::AliasReplaceStr(const QString &SQLStr, const QStringList &TableName,
                                     const QStringList &AliasName) const
{
    // Table and alias lists must pair up one to one; otherwise std::invalid_argument is thrown.
    if (TableName.size() != AliasName.size())
        throw std::invalid_argument("AliasReplaceStr: the alias lists differ in length");
    QString result = SQLStr;
    for (qsizetype i = 0; i < TableName.size(); ++i)
        result.replace(TableName[i] + u'.', AliasName[i] + u'.');
    if (FDatabaseType == dbtSQLServer)
        result.replace(QStringLiteral("PTMP_"), QStringLiteral("##"));
    return result;
}

void TOyGenelCmp::AliasReplace(TDataSet *Ds, const QStringList &TableName, const QStringList &AliasName) const
{
    if (auto *query = qobject_cast<TOyAdQuery *>(Ds)) {
        query->SetSQLText(AliasReplaceStr(query->SQLText(), TableName, AliasName));
        // Only a TOyAdQuery gets its AliasList rebuilt, as TABLE=ALIAS pairs. Any other dataset
        // type is left untouched.
        query->AliasList.clear();
        for (qsizetype i = 0; i < TableName.size(); ++i)
            query->AliasList << QStringLiteral("%1=%2").arg(TableName[i], AliasName[i]);
    } else if (auto *ibQuery = qobject_cast<TOyIBQuery *>(Ds)) {
        ibQuery->SetSQLText(AliasReplaceStr(ibQuery->SQLText(), TableName, AliasName));
    }
}

void TOyGenelCmp::SqlSartEkle(QStringList &ASList, const QString &ASart)
{
    auto collapse = [](QString text) {
        while (text.contains(QLatin1String("  ")))
            text.replace(QStringLiteral("  "), QStringLiteral(" "));
        return text;
    };
    // Runs of blanks are collapsed so that "GROUP  BY" still matches. The test on the whole text
    // is case-sensitive, so a lowercase "group by" falls through to appending.
    const QString whole = collapse(ASList.join(QStringLiteral("\r\n")));
    QString clause;
    // GROUP BY wins over ORDER BY. For example, in [SELECT..., WHERE A=1, GROUP BY A, ORDER BY A]
    // the condition is inserted at index 2, before GROUP BY.
    if (whole.contains(QLatin1String("GROUP BY")))
        clause = QStringLiteral("GROUP BY");
    else if (whole.contains(QLatin1String("ORDER BY")))
        clause = QStringLiteral("ORDER BY");
    if (!clause.isEmpty()) {
        // The search runs from the end, so the last line that holds the clause takes the condition
        // in front of it.
        for (qsizetype i = ASList.size() - 1; i >= 0; --i) {
            if (collapse(ASList[i].toUpper()).contains(clause)) {
                ASList.insert(i, ASart);
                return;
            }
        }
    }
    ASList << ASart;
}

// --- server-side tag, server clock and date parts ------------------------------------

void TOyGenelCmp::CreateAuditConstsOnDB(TOyAdConnection *aConnection)
{
    if (FDatabaseType == dbtSQLServer) {
        // SQL Server: per session it drops and recreates the global table ##SESSION_INFO_<spid>,
        // then inserts the login name, passed to sp_executesql as a parameter.
        const QString batch = QStringLiteral(
                                  "DECLARE @TNAME VARCHAR(32); \r\n"
                                  "DECLARE @SQL1 NVARCHAR(1000);\r\n"
                                  "DECLARE @USER NVARCHAR(32);\r\n"
                                  "SET @TNAME = '##SESSION_INFO_' + CAST(@@SPID AS VARCHAR); \r\n"
                                  "IF OBJECT_ID('tempdb..' + @TNAME) IS NOT NULL \r\n"
                                  "BEGIN\r\n"
                                  "SET @SQL1 = 'DROP TABLE ##SESSION_INFO_' + CAST(@@SPID AS VARCHAR);\r\n"
                                  "EXEC sp_executesql @SQL1;\r\n"
                                  "END\r\n"
                                  "SET @SQL1 = 'CREATE TABLE ##SESSION_INFO_' + CAST(@@SPID AS VARCHAR) + "
                                  "'(USER_NAME NVARCHAR(32));';\r\n")
                              + QStringLiteral("SET @USER = %1;").arg(SqlQuotedText(LoginUserName()))
                              + QStringLiteral("\r\nEXEC sp_executesql @SQL1;\r\n"
                                               "SET @SQL1 = 'INSERT INTO ##SESSION_INFO_' + CAST(@@SPID AS VARCHAR) + "
                                               "' VALUES(@USER)';\r\n"
                                               "EXEC sp_executesql @SQL1, N'@USER NVARCHAR(32)', @USER;\r\n");
        // The batch runs straight on the connection, without the transaction handling used in the
        // Firebird branch.
        aConnection->ExecSQL(batch);
        return;
    }
    // The user name is data: bound, so a quote in it can neither break nor extend the
    // statement.
    StartDefaultTransaction(aConnection);
    TOyAdQuery query;
    query.SetConnection(aConnection);
    query.SetSQLText(
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'USER_NAME', :USER_NAME) FROM RDB$DATABASE"));
    query.ParamByName(QStringLiteral("USER_NAME")).SetAsString(LoginUserName());
    try {
        query.Open();
    } catch (const std::exception &e) {
        // The transaction is committed on failure as well as on success.
        TrsCommit(aConnection);
        throw EDatabaseError(ErrorText(e));
    }
    TrsCommit(aConnection);
}

double TOyGenelCmp::GetServerDate(QObject *Connection)
{
    // Firebird needs a table to select from, hence FROM RDB$DATABASE. The answer is the server
    // time as a serial date, or 0 when the connection is of neither type, has no default
    // transaction, or the query fails.
    QString sql = QStringLiteral("SELECT CURRENT_TIMESTAMP");
    if (FDatabaseType == dbtFirebird)
        sql += QStringLiteral(" FROM RDB$DATABASE");
    QVariant value;
    if (auto *connection = qobject_cast<TADConnection *>(Connection))
        value = SQLCalistir1(connection, sql, 0, false, false);
    else if (auto *database = qobject_cast<TFbDatabase *>(Connection))
        value = database->DefaultTransaction() ? SQLCalistirIB3(database->DefaultTransaction(), sql, 0, false) : 0;
    return value.toDouble();
}

void TOyGenelCmp::ServerTarihCreate()
{
    // The timer is created once and owned by this component; each timeout steps the server clock.
    if (!ServerTimer) {
        ServerTimer = new QTimer(this);
        connect(ServerTimer, &QTimer::timeout, this, [this] { ServerClockStep(this); });
    }
    ServerTimer->stop();
    ServerTimer->setInterval(1000);
    ServerTimer->start();
    // The base equals now, so the step below sees no elapsed time and reads the date from the
    // server.
    BaslangicSure = TickCount();
    ServerClockStep(this);
}

void TOyGenelCmp::ServerTarihSet(double ADateTime)
{
    const bool wasActive = ServerTimer && ServerTimer->isActive();
    if (ServerTimer)
        ServerTimer->stop();
    // One tick behind now, so the next step adds elapsed time to ADateTime instead of asking the
    // server. For example, set at tick 1000, base 999; a step at 2000 adds 1001 ms.
    BaslangicSure = TickCount() - 1;
    ServerDate = SerialDate::ToDateTime(ADateTime);
    // The timer is restarted only when it was running before.
    if (wasActive)
        ServerTimer->start();
}

double TOyGenelCmp::GetDate(double Tarih)
{
    // The whole-day part of a serial date, truncated toward zero.
    return std::trunc(Tarih);
}

double TOyGenelCmp::GetTime(double Tarih)
{
    // The fraction of the day; for a negative serial date it is negative too.
    return Tarih - std::trunc(Tarih);
}

double TOyGenelCmp::GetLastTime()
{
    // 23:59:59 plus 0.059 seconds as a fraction of a day: 86399.059 / 86400, about 0.9999891.
    return (23 * 3600 + 59 * 60 + 59 + 0.059) / 86400.0;
}

QString TOyGenelCmp::GetTableSuffix(qint64 UserId) const
{
    // For example, UserId 42 gives "_42" on SQL Server and an empty string elsewhere.
    return FDatabaseType == dbtSQLServer ? u'_' + QString::number(UserId) : QString();
}

void TOyGenelCmp::EmptyTempTable(TADConnection *Connection, const QString &TableName, qint64 UserId)
{
    // A zero or negative user id does nothing.
    if (UserId <= 0)
        return;
    // SQL Server drops the user's own table, for example TABLE_42; other databases delete the
    // user's rows from the shared table. Errors are traced, not thrown.
    if (FDatabaseType == dbtSQLServer)
        SQLCalistir1(Connection, QStringLiteral("DROP TABLE %1%2").arg(TableName, GetTableSuffix(UserId)), 0, false, false);
    else
        SQLCalistir1(Connection, QStringLiteral("DELETE FROM %1 WHERE USERID=%2").arg(TableName).arg(UserId), 0, false,
                     false);
}

QString TOyGenelCmp::EnDeCryptDB(TOyAdConnection *Connection, const QString &Value, int Index)
{
    // Value goes in quoted. When the call fails or answers null, Value itself is returned.
    return SQLCalistir1(Connection,
                        QStringLiteral("SELECT ENDECRYPT(%1,%2) FROM RDB$DATABASE").arg(SqlQuotedText(Value)).arg(Index),
                        Value, false, false)
        .toString();
}

// --- the busy cursor ----------------------------------------------------------------

QCursor TOyGenelCmp::OyScreenCursor(int Index)
{
    // Index 1 is the busy cursor; any other index is the arrow.
    return Index == 1 ? OyBusyCursor() : QCursor(Qt::ArrowCursor);
}

void TOyGenelCmp::SetScreenCursor(int Index)
{
    // Setting the current index again does nothing, so override cursors never stack.
    if (Index == g_screenCursor)
        return;
    // Without a GUI application only the index is recorded.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The previous override is removed before a new one is pushed, so this function keeps at
        // most one override on the stack.
        if (g_screenCursor != 0)
            QGuiApplication::restoreOverrideCursor();
        if (Index != 0)
            QGuiApplication::setOverrideCursor(OyScreenCursor(Index));
    }
    g_screenCursor = Index;
}

int TOyGenelCmp::ScreenCursor()
{
    return g_screenCursor;
}
