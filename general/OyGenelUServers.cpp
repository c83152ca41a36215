// Database servers: engine versions, SQL Server discovery over the browser protocol,
// index statistics and switches, and DDL written for Firebird adapted to SQL Server.

#include "OyGenelU.h"

#include "Abort.h"
#include "DatagramSocket.h"
#include "DesktopOpen.h"
#include "ExeVersionInfo.h"
#include "FbClient.h"
#include "FbClientServices.h"
#include "FbClientVersion.h"
#include "NetworkAddresses.h"
#include "OyAdConnection.h"
#include "OyDebugViewerLib.h"
#include "Process.h"
#include "SystemMessageBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <filesystem>
#include <memory>

using namespace platform;

// Asks the connection for its engine version text by type: the query wrapper supplies it directly,
// a Firebird database runs a one-row system-context query on its default transaction, and any
// other object, or null, gives an empty string.
QString TOyGenelCmp::GetDBEngineVersion(QObject *Connection)
{
    if (auto *connection = qobject_cast<TOyAdConnection *>(Connection))
        return connection->DBEngineVersion();
    if (auto *database = qobject_cast<TFbDatabase *>(Connection))
        return SQLCalistirIB3(database->DefaultTransaction(),
                              QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE;"),
                              QString(), false)
            .toString();
    return QString();
}

int TOyGenelCmp::GetMSSQLEngineVersionInt(QObject *aConnection)
{
    const QString version = GetDBEngineVersion(aConnection);
    bool ok = false;
    // The major number is the text before the first dot, or the whole text when there is no dot:
    // "15.0.2000.5" gives 15, while "" gives "", which fails toInt and so returns 0.
    const int major = version.left(version.indexOf(u'.') < 0 ? version.size() : version.indexOf(u'.')).toInt(&ok);
    return ok ? major : 0;
}

TMSSQLDBEnginge TOyGenelCmp::GetMSSQLEngineVersion(QObject *aConnection)
{
    const int major = GetMSSQLEngineVersionInt(aConnection);
    // Majors 9 to 14 each have their own value, majors 15 to 20 share msDBEngVrs2017Over, and
    // anything else, including the 0 returned for an unreadable version, is msDBEngVrsOther.
    switch (major) {
    case 9: return msDBEngVrs2005;
    case 10: return msDBEngVrs2008;
    case 11: return msDBEngVrs2012;
    case 12: return msDBEngVrs2014;
    case 13: return msDBEngVrs2016;
    case 14: return msDBEngVrs2017;
    default: return major >= 15 && major <= 20 ? msDBEngVrs2017Over : msDBEngVrsOther;
    }
}

namespace {

// Adds the instances of one browser reply ("SERVERNAME;X;INSTANCENAME;Y;...;;") to
// list. A default instance is "(local)" only when this machine answered; another
// machine's default instance is listed by its server name.
void addBrowserReply(QStringList &list, const QByteArray &datagram, bool fromThisMachine)
{
    // The first three bytes are the reply's header and are skipped. Uppercasing makes key matching
    // case-free, but the names added to the list are upper case too.
    const QString text = QString::fromLatin1(datagram).toUpper().mid(3);
    QString server, instance;
    int pos = 0;
    // Returns the text from pos up to the next ';' and moves pos past it. When no ';' remains, it
    // takes the rest of the text and sets pos to the end, which stops the outer loop.
    auto readItem = [&]() {
        const int end = text.indexOf(u';', pos);
        const QString item = text.mid(pos, end < 0 ? -1 : end - pos);
        pos = end < 0 ? text.size() : end + 1;
        return item;
    };
    while (pos < text.size()) {
        // Stray separators, such as the ";;" that closes each instance, are skipped so that
        // reading always starts at a key.
        if (text[pos] == u';') {
            ++pos;
            continue;
        }
        const QString key = readItem();
        // Keys other than the two names are read with their values and dropped. For example,
        // "SERVERNAME;DB1;INSTANCENAME;SQLEXPRESS;" adds "DB1\SQLEXPRESS".
        const QString value = readItem();
        if (key == QLatin1String("SERVERNAME"))
            server = value;
        else if (key == QLatin1String("INSTANCENAME"))
            instance = value;
        if (!server.trimmed().isEmpty() && !instance.trimmed().isEmpty()) {
            if (instance == QLatin1String("MSSQLSERVER"))
                list << (fromThisMachine ? QStringLiteral("(local)") : server);
            else
                list << server + u'\\' + instance;
            // Both names are cleared after each entry, so the next instance in the same reply
            // needs its own pair.
            server.clear();
            instance.clear();
        }
    }
}

} // namespace

void TOyGenelCmp::FindSQLServers(QStringList &aList, bool OnlyLocalMachine)
{
    // The list is emptied first, so every early return leaves only what was found so far.
    aList.clear();
    DatagramSocket socket;
    if (!socket.Bind()) {
        DebugTrace(socket.ErrorString(), QStringLiteral("FindSQLServers"));
        return;
    }
    QString target;
    // A configured browser host takes precedence over both modes. Without one, the request goes
    // only to this machine's address, or to the limited broadcast address so every host on the
    // segment can answer.
    if (!SQLBrowserHost.isEmpty())
        target = SQLBrowserHost;
    else
        target = OnlyLocalMachine ? GetLocalIP() : QStringLiteral("255.255.255.255");
    if (!socket.SendTo(QByteArray(1, '\x02'), target, SQLBrowserPort)) {
        DebugTrace(socket.ErrorString(), QStringLiteral("FindSQLServers"));
        return;
    }
    // Each reply is waited for with the full time-out; the first silence ends the search.
    for (;;) {
        // No value means either a time-out or a socket error. Only a non-empty error string is
        // logged, so ordinary silence ends the search quietly.
        const std::optional<ReceivedDatagram> reply = socket.Receive(SQLBrowserTimeoutMs);
        if (!reply) {
            if (!socket.ErrorString().isEmpty())
                DebugTrace(socket.ErrorString(), QStringLiteral("FindSQLServers"));
            return;
        }
        if (reply->data.isEmpty())
            return;
        // The sender's address decides whether a default instance is listed as "(local)" or under
        // the sender's server name.
        addBrowserReply(aList, reply->data, IsOwnIPv4Address(reply->sender));
        // In local mode one reply is enough, so the search skips waiting out a final time-out.
        if (OnlyLocalMachine)
            return;
    }
}

bool TOyGenelCmp::ReBuildIndexInFB(TADConnection *Connection)
{
    // Works only on Firebird databases. Any other engine, or a null connection, returns false
    // without running anything.
    if (DatabaseType() != dbtFirebird || !Connection)
        return false;
    try {
        // Runs SET STATISTICS for every row of RDB$INDICES, system indexes included. This
        // recomputes index selectivity and does not rebuild index pages.
        Connection->ExecSQL(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE VARIABLE INDEX_NAME varchar(31); BEGIN FOR SELECT RDB$INDEX_NAME FROM "
            "RDB$INDICES INTO :INDEX_NAME DO EXECUTE STATEMENT 'set STATISTICS index ' || :INDEX_NAME || ';'; END"));
        return true;
    } catch (const std::exception &e) {
        // Failures are logged and reported as false, never thrown. Only std::exception types are
        // caught here.
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("ReBuildIndexInFB"));
        return false;
    }
}

QString TOyGenelCmp::DBIndexSetEnabledSQL(bool IndexEnabled) const
{
    if (DatabaseType() == dbtSQLServer) {
        const QString op = IndexEnabled ? QStringLiteral("REBUILD") : QStringLiteral("DISABLE");
        return QStringLiteral(
                   "DECLARE @INDEXES TABLE( NUM INT IDENTITY(1,1) PRIMARY KEY CLUSTERED, TABLENAME NVARCHAR(255), "
                   "INDEXNAME NVARCHAR(255)) INSERT INTO @INDEXES(TABLENAME,INDEXNAME) SELECT SYS.OBJECTS.NAME "
                   "TABLENAME,SYS.indexes.NAME INDEXNAME FROM SYS.indexes JOIN SYS.OBJECTS ON SYS.indexes.OBJECT_ID = "
                   "SYS.OBJECTS.OBJECT_ID WHERE SYS.indexes.TYPE_DESC = 'NONCLUSTERED' AND SYS.OBJECTS.TYPE_DESC = "
                   "'USER_TABLE' DECLARE @MAX INT,@I INT; SET @MAX = @@ROWCOUNT; SET @I = 1; DECLARE @TBLNAME "
                   "NVARCHAR(255), @IDXNAME NVARCHAR(255), @SQL NVARCHAR(MAX); WHILE @I <= @MAX BEGIN SELECT @TBLNAME "
                   "= TABLENAME, @IDXNAME = INDEXNAME FROM @INDEXES WHERE NUM = @I ")
               + QStringLiteral("SELECT @SQL = N'ALTER INDEX ' + @IDXNAME + N' ON ' + @TBLNAME + ' %1 ';").arg(op)
               + QStringLiteral("EXEC SP_SQLEXEC @SQL ") + QStringLiteral("SET @I = @I + 1 ") + QStringLiteral("END ");
    }
    // On Firebird only non-system, non-unique indexes are switched, one EXECUTE STATEMENT each. A
    // COALESCE treats a null flag as 0, so such indexes are included.
    const QString state = IndexEnabled ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE");
    return QStringLiteral("EXECUTE BLOCK AS DECLARE VARIABLE STMT VARCHAR(1000); BEGIN ")
           + QStringLiteral("FOR SELECT 'ALTER INDEX ' || RDB$INDEX_NAME || ' %1;' FROM RDB$INDICES ").arg(state)
           + QStringLiteral("WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 AND COALESCE(RDB$UNIQUE_FLAG,0)=0 ")
           + QStringLiteral("INTO :STMT DO ") + QStringLiteral("EXECUTE STATEMENT :STMT; ") + QStringLiteral("END;");
}

void TOyGenelCmp::DBIndexSetEnabled(QObject *ConnectionOrIBSQL, bool IndexEnabled)
{
    // The SQL is built for the current engine before the object is inspected, so it always matches
    // DatabaseType().
    const QString sql = DBIndexSetEnabledSQL(IndexEnabled);
    if (DatabaseType() == dbtSQLServer) {
        // On SQL Server only a TADConnection is accepted. Any other object, including a null one,
        // is silently ignored.
        if (auto *connection = qobject_cast<TADConnection *>(ConnectionOrIBSQL))
            connection->ExecSQL(sql);
        return;
    }
    // On Firebird either connection wrapper or a TFbSQL statement can run the block. Other objects
    // do nothing.
    if (auto *connection = qobject_cast<TOyAdConnection *>(ConnectionOrIBSQL))
        connection->ExecSQL(sql);
    else if (auto *statement = qobject_cast<TFbSQL *>(ConnectionOrIBSQL))
        SQLCalistirIB1(statement, sql, true, true, false);
}

QString TOyGenelCmp::UpdateSQLReplaceStr(const QString &ASql) const
{
    QString sql = ASql;
    if (DatabaseType() == dbtSQLServer) {
        // Replacements are case-sensitive and run in order. The BLOB type becomes [text] before
        // the Unicode step can turn it into [ntext].
        sql.replace(QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80"), QStringLiteral("[text]"));
        sql.replace(QStringLiteral("COLLATE PXW_TURK_CI_AI"), QString());
        // "ASTIMESTAMP" has to go before "TIMESTAMP". In the reverse order it would become
        // "ASdatetime".
        sql.replace(QStringLiteral("ASTIMESTAMP"), QStringLiteral("datetime"));
        sql.replace(QStringLiteral("TIMESTAMP"), QStringLiteral("datetime"));
        if (DBIsUnicode()) {
            // For example, with Unicode on, "VARCHAR(40) COLLATE PXW_TURK_CI_AI" ends as
            // "NVARCHAR(40) ", keeping the space before the removed collation.
            sql.replace(QStringLiteral("VARCHAR"), QStringLiteral("NVARCHAR"));
            sql.replace(QStringLiteral("[text]"), QStringLiteral("[ntext]"));
        }
    } else if (!DBCollate().trimmed().isEmpty()) {
        // On Firebird the fixed collation name is swapped for the configured one, and only when
        // one is set.
        sql.replace(QStringLiteral("PXW_TURK_CI_AI"), DBCollate());
    }
    return sql;
}

// --- the local Firebird server -------------------------------------------------------

namespace {

std::unique_ptr<TFbServerProperties> serviceConnection(const QString &host, int port, const QString &password)
{
    // Returns a service object that is not yet attached and belongs to the caller. It logs in as
    // sysdba over TCP without prompting.
    auto service = std::make_unique<TFbServerProperties>();
    service->SetLoginPrompt(false);
    service->SetParams({QStringLiteral("user_name=sysdba"), QStringLiteral("password=") + password});
    service->SetProtocol(TFbProtocol::TCP);
    // A positive port gives "host/port". Zero or a negative port gives the host alone.
    service->SetServerName(port > 0 ? host + u'/' + QString::number(port) : host);
    return service;
}

QString productVersion(const QString &file)
{
    return ExeVersionInfo::fromFile(file).value(u"ProductVersion");
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Returns false if either file cannot be opened or their sizes differ, so the byte loop only
    // compares files of equal length.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

// Whether the installed library is the wanted one: the same product version, or, when
// neither file has one, the same bytes.
bool libraryUpToDate(const QString &installed, const QString &wanted)
{
    // Matching non-empty product versions count as up to date even when the bytes differ. A
    // different version, such as an empty one against "1.2", never does.
    const QString have = productVersion(installed), want = productVersion(wanted);
    if (have != want)
        return false;
    // Only when both versions are empty are the bytes compared, and then the installed file must
    // exist.
    return !want.isEmpty() || (QFileInfo::exists(installed) && sameBytes(installed, wanted));
}

// Replaces target by a copy of source through a new file renamed over it: the server
// may have the old library mapped, and overwriting that in place would crash it.
bool replaceFile(const QString &source, const QString &target)
{
    const QString temporary = target + QStringLiteral(".new~");
    // A leftover temporary file from an earlier failed run is removed because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    std::error_code error;
    // The error_code overload reports failure instead of throwing. On failure the temporary copy
    // is removed so no stray file remains next to the target.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error) {
        QFile::remove(temporary);
        DebugTrace(QString::fromStdString(error.message()) + QStringLiteral(": ") + target,
                   QStringLiteral("FirebirdUDFKopyala"));
        return false;
    }
    return true;
}

// Runs the service command and waits for its end; the caller's window keeps working.
void runServiceCommand(const QString &command)
{
    // splitCommand honours quotes, so a program path with spaces stays one word. An empty command
    // does nothing.
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return;
    const QString program = words.takeFirst();
    const WaitResult result = StartAndWait(program, words);
    // A failed start or a non-zero exit code is only logged. The caller goes on either way.
    if (!result.finished() || result.exitCode != 0)
        DebugTrace(command + QStringLiteral(": ")
                       + (result.finished() ? QStringLiteral("exit code %1").arg(result.exitCode) : result.error),
                   QStringLiteral("FirebirdUDFKopyala"));
}

// Shows the folder holding file with the desktop's program for folders.
void showFileInFolder(const QString &file)
{
    // Opens the folder that contains the file, not the file itself.
    const DesktopCommand command = DesktopOpenCommand(QFileInfo(file).absolutePath());
    const StartResult started = command.ok ? Start(command.program, command.arguments) : StartResult{};
    if (!started.started)
        DebugTrace(command.ok ? started.error : command.error, QStringLiteral("FirebirdUDFKopyala"));
}

} // namespace

bool TOyGenelCmp::FirebirdSurumKontrol()
{
    // The configured client library takes precedence. When none is set, the default client library
    // file is checked.
    const QString library = FirebirdClientLibrary.isEmpty() ? FbClientLibraryFile() : FirebirdClientLibrary;
    const QString version = FbClientLibraryVersionOf(library);
    // Debian 12 has only Firebird 3, whose client reads the family's databases.
    for (const char *accepted : {"2.0.3.", "2.1.", "2.5.", "3.0."})
        if (version.startsWith(QLatin1String(accepted)))
            return true;
    const QString text = QStringLiteral("Uyumsuz firebird sürümü : \r\nKullanılan Sürüm : ") + version
                         + QStringLiteral("\r\nGerekli Sürüm : 2.5.xxxx");
    int ignored = 0;
    // The message hook gets the first chance to show the message. The box appears only when the
    // hook does not handle it.
    if (!MesajHookCalistir(mhtMesajBilgi, text, ignored))
        ShowMessageBoxFlags(text, QStringLiteral("Bilgi"), MbOk);
    // After a failed check the instructions file next to the executable is opened and false is
    // returned.
    ShellExec(QCoreApplication::applicationDirPath() + QStringLiteral("/FIREBIRD2KURULUM.TXT"));
    return false;
}

QString TOyGenelCmp::GetFirebirdPath(const QString &FBPassword)
{
    const auto service = serviceConnection(FirebirdServiceHost, FirebirdServicePort, FBPassword);
    // An error from Attach propagates to the caller. The service object is still released, because
    // the unique_ptr owns it.
    service->Attach();
    const QString root = service->FetchConfigParams().BaseLocation;
    service->Detach();
    // A trailing '/' is added so callers can append "UDF/" directly. An empty location stays
    // empty.
    return root.isEmpty() || root.endsWith(u'/') ? root : root + u'/';
}

bool TOyGenelCmp::WaitForFirebird(const QString &FBPassword, int MaxTryNumber, int TryDelayMSec, bool ShowError)
{
    // A window is captured only in a widget application. QPointer turns to null if that window is
    // destroyed during the wait.
    const QPointer<QWidget> form = qobject_cast<QApplication *>(QCoreApplication::instance())
                                       ? QApplication::activeWindow()
                                       : nullptr;
    FFormFiltreBasla(form);
    // The guard calls FFormFiltreBitir on every way out, including a rethrown error, so each
    // FFormFiltreBasla is paired. It holds form by reference, which is safe because form is
    // declared first and so destroyed after the guard.
    struct PanelDown
    {
        TOyGenelCmp *self;
        const QPointer<QWidget> &form;
        ~PanelDown() { self->FFormFiltreBitir(form); }
    } panelDown{this, form};
    const auto service = serviceConnection(FirebirdServiceHost, FirebirdServicePort, FBPassword);
    // With MaxTryNumber at zero or below the loop never runs and the result is false. With three
    // tries, at most two delays happen before the last attempt.
    for (int attempt = 0; attempt < MaxTryNumber; ++attempt) {
        try {
            service->Attach();
            service->Detach();
            return true;
        } catch (const EFbError &e) {
            // A server still starting refuses the port, or cannot attach yet.
            const QString message = QString::fromUtf8(e.what()).toLower();
            const bool starting = message.contains(QLatin1String("cannot attach"))
                                  || message.contains(QLatin1String("unable to complete network request"));
            // Only start-up errors are retried, and never after the final attempt, so the last
            // error always reaches the handling below.
            if (starting && attempt + 1 != MaxTryNumber) {
                OyDelay(TryDelayMSec);
                continue;
            }
            // With ShowError the original EFbError reaches the caller. Otherwise it is logged and
            // false is returned.
            if (ShowError)
                throw;
            DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("WaitForFirebird"));
            return false;
        }
    }
    return false;
}

void TOyGenelCmp::FirebirdUDFKopyala(const QStringList &Files, const QString &FBPassword)
{
    if (Files.isEmpty())
        return;
    // Throws if the Firebird service cannot be reached, before any file is touched.
    const QString root = GetFirebirdPath(FBPassword);
    const QString udf = root + QStringLiteral("UDF/");
    const QString first = Files.first();
    const QString target = udf + QFileInfo(first).fileName();
    // Only the first file is checked. If it is current, none of the files is copied.
    if (libraryUpToDate(target, first))
        return;
    const bool present = QFileInfo::exists(target);
    // The server is stopped only when an older copy exists, since it may hold that library. When
    // the user refuses, Abort() is called before anything is stopped.
    if (present) {
        const QString question =
            _(QStringLiteral("Dikkat : Programı kullanmaya devam edebilmeniz için^MFirebird veritabanının kapatılıp "
                             "yeniden açılması gerekiyor.^MFirebird veritabanına bağlı tüm işlemler kapatılacaktır."))
            + QStringLiteral("\r\n") + _(QStringLiteral("Devam etmek istiyor musunuz?"));
        if (MesajYESNO(question, 0, 32) == IdNo)
            Abort();
        runServiceCommand(FirebirdStopCommand);
    }
    // Creates the UDF folder when it is missing, so the first install can copy into it.
    QDir().mkpath(udf);
    // Each file is replaced on its own and single failures are ignored. The check on the first
    // file afterwards decides the outcome.
    for (const QString &file : Files)
        replaceFile(file, udf + QFileInfo(file).fileName());
    if (present)
        runServiceCommand(FirebirdStartCommand);
    // If the first file is still not current, the user is shown its source and target folder. Both
    // folders are opened, and the operation ends with Abort().
    if (libraryUpToDate(target, first))
        return;
    MesajBilgi(_(QStringLiteral("Dikkat : Programın çalışması için gerekli olan \"%s\" dosyası kopyalanamadı (güvenlik "
                                "seviyesi yazılımlarından kaynaklanabilir).^M"))
                       .replace(QStringLiteral("%s"), QFileInfo(first).fileName())
                   + _(QStringLiteral("Programın çalışmaya devam edebilmesi için aşağıdaki dosyayı belirtilen hedefe "
                                      "kopyalayınız."))
                   + QStringLiteral("\r\n") + _(QStringLiteral("Kaynak Dosya")) + QStringLiteral(" : ")
                   + QFileInfo(first).absoluteFilePath() + QStringLiteral("\r\n") + _(QStringLiteral("Hedef Klasör"))
                   + QStringLiteral(" : ") + root + QStringLiteral("UDF"),
               MesajTipi());
    ShellExec(root + QStringLiteral("UDF"));
    showFileInFolder(first);
    Abort();
}
