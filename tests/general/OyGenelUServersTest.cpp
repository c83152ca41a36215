// Database servers: SQL Server discovery against a browser responder on 127.0.0.1, the
// DDL and index texts as tables, indexes switched on the embedded Firebird fixture, and
// the local Firebird upkeep against a test server on 127.0.0.1 (services manager, the
// wait for a server still starting, the client version, the function libraries).

#include "OyGenelU.h"

#include "Abort.h"
#include "AppTestSupport.h"
#include "FbClient.h"
#include "FileTestSupport.h"
#include "FirebirdTestSupport.h"
#include "OyAdConnection.h"
#include "PeFixture.h"
#include "SystemMessageBox.h"
#include "data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace platform;

namespace {

// --- SQL Server discovery --------------------------------------------------------------

// A browser on 127.0.0.1: answers the first 0x02 it gets with its replies, one datagram
// each (header 0x05 and a 16-bit length before the text).
class BrowserResponder
{
public:
    // Binds a UDP socket to the loopback address with port 0 (left zero by the value-initialised
    // address), so the kernel picks a free port, and getsockname reads that port back. If either
    // call fails, m_port stays 0, which the test asserts against. The serving thread starts last,
    // after the socket and port are ready.
    explicit BrowserResponder(QList<QByteArray> replies) : m_replies(std::move(replies))
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        timeval limit{10, 0};  // a lost probe must not hang the test
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // Joins before closing, so the socket is never closed while Serve still waits on it. The join
    // lasts at most until the first datagram arrives or the 10 s receive limit runs out.
    ~BrowserResponder()
    {
        m_thread.join();
        ::close(m_socket);
    }
    quint16 Port() const { return m_port; }
    // Bytes of the first datagram the responder received; empty if none arrived before the receive
    // limit.
    QByteArray Probe() const { return m_probe; }

private:
    // Serves exactly one exchange: it receives a single datagram of up to 64 bytes, keeps it as
    // the probe, then sends every reply in order to the sender's address. Any later datagram is
    // never read.
    void Serve()
    {
        char buffer[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (n <= 0)
            return;
        m_probe = QByteArray(buffer, int(n));
        for (const QByteArray &text : m_replies) {
            QByteArray datagram;
            // The length is written low byte first. For example, a 300-byte text (0x12C) gives the
            // header bytes 0x05, 0x2C, 0x01 before the text.
            datagram.append(char(0x05)).append(char(text.size() & 0xff)).append(char(text.size() >> 8)).append(text);
            ::sendto(m_socket, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&from),
                     length);
        }
    }

    // Sent in list order, each as its own datagram.
    QList<QByteArray> m_replies;
    QByteArray m_probe;
    // Stays -1 only if socket creation fails.
    int m_socket = -1;
    // 0 means the bind or the port lookup failed.
    quint16 m_port = 0;
    std::thread m_thread;
};

// One discovery scenario: the datagrams the responder sends back, the flag passed to
// FindSQLServers, and the list it must leave behind.
struct BrowserCase
{
    const char *name;
    QList<QByteArray> replies;
    bool onlyLocal;
    QStringList expected;
};

class FindServers : public testing::TestWithParam<BrowserCase>
{
};

// The list is seeded with "left over", and no expected list contains it, so FindSQLServers must
// clear the list before filling it. The probe check requires a single 0x02 byte as the whole
// request.
TEST_P(FindServers, ListsTheInstancesOfTheReplies)
{
    testsupport::Application();
    BrowserResponder responder(GetParam().replies);
    ASSERT_NE(responder.Port(), 0);
    TOyGenelCmp genel;
    genel.SQLBrowserHost = QStringLiteral("127.0.0.1");
    genel.SQLBrowserPort = responder.Port();
    genel.SQLBrowserTimeoutMs = 500;  // the silence that ends the replies
    // Proves the list is cleared rather than appended to.
    QStringList list{QStringLiteral("left over")};
    genel.FindSQLServers(list, GetParam().onlyLocal);
    EXPECT_EQ(list, GetParam().expected);
    EXPECT_EQ(responder.Probe(), QByteArray(1, '\x02'));
}

// As these cases read, records inside one reply end at ";;", and server and instance names come
// back upper-cased (host1;SqlExpress gives HOST1\SQLEXPRESS). An MSSQLSERVER instance is listed as
// "(local)" whatever server name precedes it. A blank instance is dropped. With onlyLocal, only
// the first of two replies counts. With no reply at all, the 500 ms silence leaves an empty list.
INSTANTIATE_TEST_SUITE_P(
    Replies, FindServers,
    testing::Values(
        BrowserCase{"NamedInstance", {"ServerName;host1;InstanceName;SqlExpress;IsClustered;No;Version;15.0.2000.5;tcp;1433;;"},
                    false, {QStringLiteral("HOST1\\SQLEXPRESS")}},
        BrowserCase{"DefaultInstanceOfThisMachine",
                    {"ServerName;HOST1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"}, false,
                    {QStringLiteral("(local)")}},
        BrowserCase{"SeveralInOneReply",
                    {"ServerName;A;InstanceName;X;IsClustered;No;;ServerName;A;InstanceName;MSSQLSERVER;tcp;1433;;"}, false,
                    {QStringLiteral("A\\X"), QStringLiteral("(local)")}},
        BrowserCase{"EveryReplyUntilSilence", {"ServerName;A;InstanceName;X;;", "ServerName;B;InstanceName;Y;;"}, false,
                    {QStringLiteral("A\\X"), QStringLiteral("B\\Y")}},
        BrowserCase{"OnlyLocalTakesTheFirstReply", {"ServerName;A;InstanceName;X;;", "ServerName;B;InstanceName;Y;;"}, true,
                    {QStringLiteral("A\\X")}},
        BrowserCase{"BlankInstanceIsSkipped", {"ServerName;A;InstanceName; ;;ServerName;B;InstanceName;Z"}, false,
                    {QStringLiteral("B\\Z")}},
        BrowserCase{"NoReply", {}, false, {}}),
    [](const testing::TestParamInfo<BrowserCase> &info) { return std::string(info.param.name); });

// --- texts -----------------------------------------------------------------------------

struct ReplaceCase
{
    // Used as the generated test name.
    const char *name;
    // Database type set on the component before the text is adapted.
    TDatabaseType kind;
    bool unicode;
    // Collation set on the component; its spaces are kept in the output.
    const char *collate;
    const char *sql;
    const char *expected;
};

class ReplaceStr : public testing::TestWithParam<ReplaceCase>
{
};

// Sets type, Unicode flag and collation on a fresh component, then compares UpdateSQLReplaceStr's
// rewrite of Firebird-style DDL with the expected text.
TEST_P(ReplaceStr, AdaptsFirebirdDdl)
{
    testsupport::Application();
    TOyGenelCmp genel;
    genel.SetDatabaseType(GetParam().kind);
    genel.SetDBIsUnicode(GetParam().unicode);
    genel.SetDBCollate(QString::fromLatin1(GetParam().collate));
    EXPECT_EQ(genel.UpdateSQLReplaceStr(QString::fromLatin1(GetParam().sql)), QString::fromLatin1(GetParam().expected));
}

// Under SQL Server, "BLOB SUB_TYPE 1 SEGMENT SIZE 80" becomes [text], or [ntext] when Unicode.
// VARCHAR becomes NVARCHAR only when Unicode. TIMESTAMP and the whole token ASTIMESTAMP become
// datetime, and "COLLATE PXW_TURK_CI_AI" is dropped, leaving its spaces. Lower-case words are
// untouched. Under Firebird, the collation name is replaced by the collate value with its padding,
// so " UNICODE_CI_AI " yields a double space. A collate of only spaces leaves the text as it was.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceStr,
    testing::Values(
        ReplaceCase{"SqlServerTypes", dbtSQLServer, false, "",
                    "ALTER TABLE T ADD N BLOB SUB_TYPE 1 SEGMENT SIZE 80, A VARCHAR(10) COLLATE PXW_TURK_CI_AI, D TIMESTAMP",
                    "ALTER TABLE T ADD N [text], A VARCHAR(10) , D datetime"},
        ReplaceCase{"SqlServerUnicode", dbtSQLServer, true, "",
                    "ADD N BLOB SUB_TYPE 1 SEGMENT SIZE 80, A VARCHAR(10), B ASTIMESTAMP",
                    "ADD N [ntext], A NVARCHAR(10), B datetime"},
        ReplaceCase{"SqlServerIsCaseSensitive", dbtSQLServer, true, "", "a varchar(10), d timestamp",
                    "a varchar(10), d timestamp"},
        ReplaceCase{"FirebirdTakesTheCollation", dbtFirebird, false, " UNICODE_CI_AI ",
                    "A VARCHAR(10) COLLATE PXW_TURK_CI_AI, D TIMESTAMP", "A VARCHAR(10) COLLATE  UNICODE_CI_AI , D TIMESTAMP"},
        ReplaceCase{"FirebirdWithoutCollationKeepsAll", dbtFirebird, true, "  ", "A VARCHAR(10) COLLATE PXW_TURK_CI_AI",
                    "A VARCHAR(10) COLLATE PXW_TURK_CI_AI"}),
    [](const testing::TestParamInfo<ReplaceCase> &info) { return std::string(info.param.name); });

struct IndexCase
{
    // Test name.
    const char *name;
    TDatabaseType kind;
    bool enabled;
    // Fragment the generated batch must contain.
    const char *contains;
    // Fragment it must not contain, which tells the enable and disable batches apart.
    const char *absent;
};

class IndexBatch : public testing::TestWithParam<IndexCase>
{
};

// Checks only the generated SQL text; nothing is executed here. The SQL is streamed on failure to
// show the whole batch.
TEST_P(IndexBatch, SwitchesEveryUserIndex)
{
    testsupport::Application();
    TOyGenelCmp genel;
    genel.SetDatabaseType(GetParam().kind);
    const QString sql = genel.DBIndexSetEnabledSQL(GetParam().enabled);
    EXPECT_TRUE(sql.contains(QLatin1String(GetParam().contains))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QLatin1String(GetParam().absent))) << sql.toStdString();
}

// The SQL Server batch loops over the nonclustered indexes of user tables, rebuilding them to
// enable and disabling them otherwise. The Firebird batch loops over RDB$INDICES, skipping system
// indexes and unique ones, and executes an ALTER INDEX ... ACTIVE or INACTIVE statement for each.
INSTANTIATE_TEST_SUITE_P(
    Texts, IndexBatch,
    testing::Values(
        IndexCase{"SqlServerRebuilds", dbtSQLServer, true,
                  "SELECT @SQL = N'ALTER INDEX ' + @IDXNAME + N' ON ' + @TBLNAME + ' REBUILD ';EXEC SP_SQLEXEC @SQL SET @I = "
                  "@I + 1 END ",
                  "DISABLE"},
        IndexCase{"SqlServerDisables", dbtSQLServer, false,
                  "WHERE SYS.indexes.TYPE_DESC = 'NONCLUSTERED' AND SYS.OBJECTS.TYPE_DESC = 'USER_TABLE' DECLARE @MAX "
                  "INT,@I INT; SET @MAX = @@ROWCOUNT;",
                  "REBUILD"},
        IndexCase{"FirebirdActivates", dbtFirebird, true,
                  "FOR SELECT 'ALTER INDEX ' || RDB$INDEX_NAME || ' ACTIVE;' FROM RDB$INDICES WHERE "
                  "COALESCE(RDB$SYSTEM_FLAG,0)=0 AND COALESCE(RDB$UNIQUE_FLAG,0)=0 INTO :STMT DO EXECUTE STATEMENT :STMT; END;",
                  "INACTIVE"},
        IndexCase{"FirebirdDeactivates", dbtFirebird, false, "' INACTIVE;'", "' ACTIVE;'"}),
    [](const testing::TestParamInfo<IndexCase> &info) { return std::string(info.param.name); });

// --- indexes on the fixture database ----------------------------------------------------

class IndexSwitch : public testsupport::FirebirdConnectionTest<TOyAdConnection>
{
protected:
    // Names of the inactive indexes on table IX, trimmed of Firebird's blank padding and sorted,
    // read through the fixture's db helper rather than the tested connection.
    QStringList Inactive()
    {
        return db.IsqlValues(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1 "
                                            "AND RDB$RELATION_NAME = 'IX' ORDER BY 1;"));
    }
    // Component under test; not given a database type here, and the test shows it already reports
    // Firebird.
    TOyGenelCmp genel;
};

// IX has three indexes: the primary key's index and IX_B are unique, so only IX_A may be switched.
// Disabling must leave exactly IX_A inactive, and enabling must leave none. ReBuildIndexInFB
// succeeds only while the type is Firebird.
TEST_F(IndexSwitch, OnlyNonUniqueUserIndexesAreSwitched)
{
    connection.ExecSQL(QStringLiteral("CREATE TABLE IX (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B INTEGER)"));
    connection.ExecSQL(QStringLiteral("CREATE INDEX IX_A ON IX (A)"));
    connection.ExecSQL(QStringLiteral("CREATE UNIQUE INDEX IX_B ON IX (B)"));
    // The DDL may leave a transaction open; committing it first makes the table and indexes exist
    // for the switch, and each later commit makes the switched state visible to Inactive.
    if (connection.InTransaction())
        connection.Commit();
    genel.DBIndexSetEnabled(&connection, false);
    if (connection.InTransaction())
        connection.Commit();
    EXPECT_EQ(Inactive(), QStringList{QStringLiteral("IX_A")});
    genel.DBIndexSetEnabled(&connection, true);
    if (connection.InTransaction())
        connection.Commit();
    EXPECT_TRUE(Inactive().isEmpty());
    EXPECT_TRUE(genel.ReBuildIndexInFB(&connection));
    // With another type, ReBuildIndexInFB must decline and report false.
    genel.SetDatabaseType(dbtSQLServer);
    EXPECT_FALSE(genel.ReBuildIndexInFB(&connection)) << "not Firebird";
}

// --- the local Firebird server ----------------------------------------------------------

// Answers the component's questions and keeps what it was told.
struct Dialogs
{
    // Text of every yes/no question, and of every other message, in the order shown.
    QStringList infos, questions;
    // Returned for each yes/no question; a test sets IdNo to decline.
    int answer = IdYes;

    // Installs a message hook that sets accept for every message. Yes/no questions are recorded
    // and answered with answer; all others are recorded and answered IdOk.
    void Attach(TOyGenelCmp &genel)
    {
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType kind, const QString &text, int &result) {
            accept = true;
            if (kind == mhtMesajYesNo) {
                questions << text;
                result = answer;
            } else {
                infos << text;
                result = IdOk;
            }
        });
    }
};

// Skips the test when the Firebird client is missing or the server program is not installed.
// Otherwise it routes every component message into dialogs. Tests then start their own test
// servers.
class FirebirdUpkeep : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        const QString missing = testsupport::FirebirdMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        if (!QFileInfo::exists(testsupport::FirebirdTestServer::ServerProgram()))
            GTEST_SKIP() << "the Firebird server is not installed (firebird3.0-server)";
        dialogs.Attach(genel);
    }

    // Points the component's services-manager port at the given test server.
    void Use(const testsupport::FirebirdTestServer &server) { genel.FirebirdServicePort = server.Port(); }

    TOyGenelCmp genel;
    Dialogs dialogs;
};

// GetFirebirdPath asks the server through the services manager and returns its root with a
// trailing slash. A wrong password raises EFbError instead of returning.
TEST_F(FirebirdUpkeep, PathIsTheServersRoot)
{
    testsupport::FirebirdTestServer server;
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    Use(server);
    EXPECT_EQ(genel.GetFirebirdPath(server.Password()), server.Root() + u'/');
    EXPECT_THROW(genel.GetFirebirdPath(QStringLiteral("wrong")), EFbError);
}

// WaitForFirebird takes the password, the number of attempts, a pause and a ShowError flag. Zero
// attempts returns false without connecting. One refused attempt with ShowError raises the network
// error.
TEST_F(FirebirdUpkeep, WaitsForAServerStartedLate)
{
    // Kept from other tests until the server takes it; refused while nothing listens.
    const testsupport::ReservedPort reserved;
    const int port = reserved.Port();
    ASSERT_NE(port, 0);
    genel.FirebirdServicePort = port;
    EXPECT_FALSE(genel.WaitForFirebird(QStringLiteral("x"), 0, 10, true)) << "no attempt at all";
    try {
        genel.WaitForFirebird(QStringLiteral("x"), 1, 10, true);
        ADD_FAILURE() << "nothing listens";
    } catch (const EFbError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("Unable to complete network request"))) << e.what();
    }

    // A shown, active form gives the wait a window to cover. The 200 ms timer can only fire while
    // WaitForFirebird is still running, so the wait must process events between its attempts.
    QWidget form;
    form.resize(640, 480);
    form.show();
    QApplication::setActiveWindow(&form);
    std::unique_ptr<testsupport::FirebirdTestServer> server;
    bool panelShown = false, formDisabled = false;
    // Started from within the wait, after its first attempts were refused; its password
    // is made with it, so the wait ends on the refused login: the server had answered.
    QTimer::singleShot(200, [&] {
        // Sampled while the wait runs: a QFrame named PanelFILTRE exists on the form and the form
        // is disabled. Both are checked again once the wait ends, to confirm the panel is removed
        // and the form is enabled again.
        panelShown = form.findChild<QFrame *>(QStringLiteral("PanelFILTRE")) != nullptr;
        formDisabled = !form.isEnabled();
        server = std::make_unique<testsupport::FirebirdTestServer>(port);
    });
    try {
        // "made later" is not the server's password, so the raise on a refused login shows the
        // wait kept retrying until the late server answered.
        genel.WaitForFirebird(QStringLiteral("made later"), 600, 50, true);
        ADD_FAILURE() << "the password cannot be right";
    } catch (const EFbError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("password"))) << e.what();
    }
    ASSERT_TRUE(server) << "the server was never started";
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    // Now that the server is up, one attempt with its password succeeds.
    EXPECT_TRUE(genel.WaitForFirebird(server->Password(), 1, 50, true));
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(formDisabled);
    EXPECT_EQ(form.findChild<QFrame *>(QStringLiteral("PanelFILTRE")), nullptr);
    EXPECT_TRUE(form.isEnabled());
}

// With a listening server, a wrong password is not retried over the three attempts. Without
// ShowError the wait returns false; with it, it raises an error that mentions the password.
TEST_F(FirebirdUpkeep, AWrongPasswordEndsTheWaitAtOnce)
{
    testsupport::FirebirdTestServer server;
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    Use(server);
    EXPECT_FALSE(genel.WaitForFirebird(QStringLiteral("wrong"), 3, 10, false));
    try {
        genel.WaitForFirebird(QStringLiteral("wrong"), 3, 10, true);
        ADD_FAILURE() << "a wrong password must raise with ShowError";
    } catch (const EFbError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("password"))) << e.what();
    }
}

// Test name.
struct ClientCase
{
    const char *name;
    // Written as the client library file; the version is searched for in these bytes.
    QByteArray bytes;
    bool accepted;
    // Version expected in the refusal message; empty when no build string is found.
    const char *shown;
};

class ClientVersion : public FirebirdUpkeep, public testing::WithParamInterface<ClientCase>
{
};

TEST_P(ClientVersion, AcceptsTheKnownVersions)
{
    // Removed with its file when the test ends.
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("libfbclient.so"));
    ASSERT_TRUE(testsupport::WriteFileBytes(library, GetParam().bytes));
    genel.FirebirdClientLibrary = library;
    EXPECT_EQ(genel.FirebirdSurumKontrol(), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_TRUE(dialogs.infos.isEmpty());
    } else {
        ASSERT_EQ(dialogs.infos.size(), 1);
        EXPECT_EQ(dialogs.infos.first(), QStringLiteral("Uyumsuz firebird sürümü : \r\nKullanılan Sürüm : ")
                                             + QString::fromLatin1(GetParam().shown)
                                             + QStringLiteral("\r\nGerekli Sürüm : 2.5.xxxx"));
    }
}

// The build string is found even behind a leading byte ("xLI-V3..."). Per these cases, 2.0.3, 2.1,
// 2.5 and 3.0 are accepted, while 2.0.1 and 4.0 are refused. Text without a build string is
// refused with an empty version.
INSTANTIATE_TEST_SUITE_P(
    Libraries, ClientVersion,
    testing::Values(ClientCase{"Firebird3", "xLI-V3.0.11.33637 Firebird 3.0", true, ""},
                    ClientCase{"Firebird25", "LI-V2.5.9.27139 Firebird 2.5", true, ""},
                    ClientCase{"Firebird21", "LI-V2.1.7.18553 Firebird 2.1", true, ""},
                    ClientCase{"Firebird203", "WI-V2.0.3.12981 Firebird 2.0", true, ""},
                    ClientCase{"Firebird201", "WI-V2.0.1.12855 Firebird 2.0", false, "2.0.1.12855"},
                    ClientCase{"Firebird4", "LI-V4.0.2.2816 Firebird 4.0", false, "4.0.2.2816"},
                    ClientCase{"NoBuildString", "not a library", false, ""}),
    [](const testing::TestParamInfo<ClientCase> &info) { return std::string(info.param.name); });

// Without FirebirdClientLibrary set, the library the component uses by default must pass the check
// silently.
TEST_F(FirebirdUpkeep, TheClientLibraryInUseIsAccepted)
{
    EXPECT_TRUE(genel.FirebirdSurumKontrol());
    EXPECT_TRUE(dialogs.infos.isEmpty());
}

// --- function libraries -------------------------------------------------------------

QByteArray Library(const char *version)
{
    // Builds a PE image whose version resource has one string table carrying ProductVersion.
    PeFixture::Options options;
    if (version)
        options.tables = {PeFixture::StringTable{QStringLiteral("040904B0"),
                                                  {{QStringLiteral("ProductVersion"), QString::fromLatin1(version)}}}};
    else
        options.resources = PeFixture::Resources::None;
    return PeFixture::build(options).bytes;
}

// Each test gets its own Firebird test server with an empty UDF folder under its root and a
// temporary source folder. Stop and start commands are replaced so that running them leaves marker
// files.
class UdfCopy : public FirebirdUpkeep
{
protected:
    void SetUp() override
    {
        FirebirdUpkeep::SetUp();
        // A skipped base setup must not start a server.
        if (IsSkipped())
            return;
        server = std::make_unique<testsupport::FirebirdTestServer>();
        ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
        Use(*server);
        ASSERT_TRUE(source.isValid());
        udf = server->Root() + QStringLiteral("/UDF/");
        ASSERT_TRUE(QDir().mkpath(udf));
        // A wrong stop or start command would show here as a file.
        genel.FirebirdStopCommand = QStringLiteral("touch ") + source.filePath(QStringLiteral("stopped"));
        genel.FirebirdStartCommand = QStringLiteral("touch ") + source.filePath(QStringLiteral("started"));
    }
    // Only the restart test writes restarted.pid. Elsewhere the read yields nothing, toLongLong
    // gives 0, and nothing is killed. SIGKILL ends a server started by the start command so it
    // does not outlive the test.
    void TearDown() override
    {
        const QByteArray pid = testsupport::ReadFileBytes(source.filePath(QStringLiteral("restarted.pid"))).trimmed();
        if (pid.toLongLong() > 0)
            ::kill(pid_t(pid.toLongLong()), SIGKILL);
    }

    // Writes bytes under the given name in the source folder and returns the full path for
    // FirebirdUDFKopyala.
    QString Source(const char *name, const QByteArray &bytes)
    {
        const QString file = source.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testsupport::WriteFileBytes(file, bytes));
        return file;
    }
    // True when the touch command named by the marker ran.
    bool Ran(const char *command) const { return QFileInfo::exists(source.filePath(QString::fromLatin1(command))); }

    std::unique_ptr<testsupport::FirebirdTestServer> server;
    QTemporaryDir source;
    QString udf;
};

struct UdfCase
{
    const char *name;
    // Either a version for a PE image or raw file bytes, depending on installedVersioned.
    const char *installed;  // nullptr: no installed file
    bool installedVersioned;
    // Version of the source library; nullptr means the unversioned bytes "plain library 2".
    const char *wanted;
    // Whether the files are expected to be copied.
    bool copied;
};

class UdfVersions : public UdfCopy, public testing::WithParamInterface<UdfCase>
{
};

// The first source file decides. It is compared with the installed copy by ProductVersion when
// versioned, else by bytes. The second file is copied only when the first is. Only replacing an
// existing file asks one question and runs stop and start; a fresh install copies silently.
TEST_P(UdfVersions, CopiesWhatDiffers)
{
    const UdfCase &c = GetParam();
    const QByteArray wanted = c.wanted ? Library(c.wanted) : QByteArray("plain library 2");
    const QString first = Source("oyudf.so", wanted);
    const QString second = Source("oyudf2.so", "second file");
    QByteArray before;
    if (c.installed) {
        before = c.installedVersioned ? Library(c.installed) : QByteArray(c.installed);
        ASSERT_TRUE(testsupport::WriteFileBytes(udf + QStringLiteral("oyudf.so"), before));
    }
    genel.FirebirdUDFKopyala({first, second}, server->Password());
    EXPECT_EQ(testsupport::ReadFileBytes(udf + QStringLiteral("oyudf.so")), c.copied ? wanted : before);
    EXPECT_EQ(QFileInfo::exists(udf + QStringLiteral("oyudf2.so")), c.copied);
    // Restart is expected only when an installed file is being replaced.
    const bool restarted = c.copied && c.installed;
    EXPECT_EQ(dialogs.questions.size(), restarted ? 1 : 0);
    EXPECT_EQ(Ran("stopped"), restarted);
    EXPECT_EQ(Ran("started"), restarted);
    EXPECT_TRUE(dialogs.infos.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UdfVersions,
    testing::Values(UdfCase{"NewInstall", nullptr, false, "2.5.0.1", true},
                    UdfCase{"OlderInstalled", "2.4.0.9", true, "2.5.0.1", true},
                    UdfCase{"SameVersionStays", "2.5.0.1", true, "2.5.0.1", false},
                    UdfCase{"UnversionedNewInstall", nullptr, false, nullptr, true},
                    UdfCase{"UnversionedDifferentBytes", "plain library 1", false, nullptr, true},
                    UdfCase{"UnversionedSameBytesStays", "plain library 2", false, nullptr, false}),
    [](const testing::TestParamInfo<UdfCase> &info) { return std::string(info.param.name); });

TEST_F(UdfCopy, TheServiceCommandsStopAndStartTheServer)
{
    // Root of the first server; the restarted server must report the same root.
    const QString root = server->Root();
    const QString pidFile = source.filePath(QStringLiteral("restarted.pid"));
    // Stopped once the server is gone or only waits to be reaped by this test process
    // (a zombie still answers kill -0, so tail --pid would wait for ever). Firebird 3
    // sometimes hangs in its shutdown just after a service attachment has gone; like a
    // service manager's stop time-out, the script then ends it with KILL.
    const QString stopScript = source.filePath(QStringLiteral("stop.sh"));
    // Sends TERM and then polls the third field of /proc/<pid>/stat, the process state, up to 600
    // times every 0.1 s, about 60 s. On the 100th poll, about 10 s, it sends KILL. It exits 0 once
    // the state is empty or Z, and exits 1 when TERM cannot be sent or time runs out.
    ASSERT_TRUE(testsupport::WriteFileBytes(
        stopScript, QStringLiteral("kill -TERM %1 || exit 1\n"
                                   "for i in $(seq 600); do\n"
                                   "  state=$(cut -d' ' -f3 /proc/%1/stat 2>/dev/null)\n"
                                   "  if [ -z \"$state\" ] || [ \"$state\" = Z ]; then exit 0; fi\n"
                                   "  if [ $i = 100 ]; then kill -KILL %1 2>/dev/null; fi\n"
                                   "  sleep 0.1\n"
                                   "done\n"
                                   "exit 1\n")
                        .arg(server->Pid())
                        .toUtf8()));
    // Run through sh because the script file is not executable.
    genel.FirebirdStopCommand = QStringLiteral("sh ") + stopScript;
    // Started as a service manager starts it: not in the user's language (Firebird 3's
    // server does not run under a Turkish LC_CTYPE), as the fixture's own server.
    genel.FirebirdStartCommand = QStringLiteral("sh -c \"LC_ALL=C.UTF-8 FIREBIRD=%1 FIREBIRD_LOCK=%1/lock setsid %2 >%1/restarted.log "
                                                "2>&1 </dev/null & echo $! >%3\"")
                                     .arg(root, testsupport::FirebirdTestServer::ServerProgram(), pidFile);
    ASSERT_TRUE(testsupport::WriteFileBytes(udf + QStringLiteral("oyudf.so"), Library("1.0.0.0")));
    const QByteArray wanted = Library("1.1.0.0");
    genel.FirebirdUDFKopyala({Source("oyudf.so", wanted)}, server->Password());
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(udf + QStringLiteral("oyudf.so")), wanted);
    // The start command's echo $! wrote the new server's pid; it must exist and differ from the
    // first server's.
    const qint64 restarted = testsupport::ReadFileBytes(pidFile).trimmed().toLongLong();
    ASSERT_GT(restarted, 0) << "the start command ran";
    EXPECT_NE(restarted, server->Pid());
    // An empty read means the process is gone; a state of Z means it only waits to be reaped.
    const QByteArray stat = testsupport::ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(server->Pid()));
    EXPECT_TRUE(stat.isEmpty() || stat.split(' ').value(2) == "Z") << "the first server was stopped";
    // Up to 400 attempts give the restarted server time to come up; it must then report the same
    // root.
    EXPECT_TRUE(genel.WaitForFirebird(server->Password(), 400, 50, true)) << "the started server answers";
    EXPECT_EQ(genel.GetFirebirdPath(server->Password()), root + u'/');
}

TEST_F(UdfCopy, DecliningLeavesEverythingAsItWas)
{
    // Declining the restart question must abort before anything is touched: EAbort is raised, the
    // old file stays, and neither command runs.
    dialogs.answer = IdNo;
    const QByteArray old = Library("1.0.0.0");
    ASSERT_TRUE(testsupport::WriteFileBytes(udf + QStringLiteral("oyudf.so"), old));
    EXPECT_THROW(genel.FirebirdUDFKopyala({Source("oyudf.so", Library("1.1.0.0"))}, server->Password()), EAbort);
    EXPECT_EQ(testsupport::ReadFileBytes(udf + QStringLiteral("oyudf.so")), old);
    EXPECT_FALSE(Ran("stopped"));
    EXPECT_FALSE(Ran("started"));
}

// The copy cannot land (a file stands where the folder should be): the user is told
// how to copy by hand, and the desktop's folder program shows the source's folder.
TEST_F(UdfCopy, AFailedCopyShowsHowToCopyByHand)
{
    // Replacing the UDF folder with a plain file makes the copy fail.
    ASSERT_TRUE(QDir(udf).removeRecursively());
    ASSERT_TRUE(testsupport::WriteFileBytes(server->Root() + QStringLiteral("/UDF"), "not a folder"));
    // A private XDG desktop whose mimeapps.list maps inode/directory to folders.desktop. That
    // entry runs a script which appends its argument to "opened", so opening a folder leaves a
    // record.
    QTemporaryDir desktop;
    const QString opened = desktop.filePath(QStringLiteral("opened"));
    const QString program = desktop.filePath(QStringLiteral("bin/folders"));
    ASSERT_TRUE(QDir().mkpath(desktop.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(desktop.filePath(QStringLiteral("config"))));
    ASSERT_TRUE(QDir().mkpath(desktop.filePath(QStringLiteral("data/applications"))));
    ASSERT_TRUE(testsupport::WriteFileBytes(program, "#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n"));
    // The script must be executable for the desktop entry to run it.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(testsupport::WriteFileBytes(desktop.filePath(QStringLiteral("config/mimeapps.list")),
                                            "[Default Applications]\ninode/directory=folders.desktop\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(desktop.filePath(QStringLiteral("data/applications/folders.desktop")),
                                            "[Desktop Entry]\nType=Application\nName=Folders\nExec=" + program.toUtf8()
                                                + " %f\n"));
    // Saved so the real XDG locations are put back at the end.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", desktop.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", desktop.filePath(QStringLiteral("data")).toLocal8Bit());

    const QString first = Source("oyudf.so", Library("1.1.0.0"));
    // The failed copy raises EAbort after one message. The message names the file in quotes,
    // contains the source path and ends with " : " plus the UDF path.
    EXPECT_THROW(genel.FirebirdUDFKopyala({first}, server->Password()), EAbort);
    ASSERT_EQ(dialogs.infos.size(), 1);
    EXPECT_TRUE(dialogs.infos.first().contains(QStringLiteral("\"oyudf.so\""))) << dialogs.infos.first().toStdString();
    EXPECT_TRUE(dialogs.infos.first().endsWith(QStringLiteral(" : ") + server->Root() + QStringLiteral("/UDF")))
        << dialogs.infos.first().toStdString();
    EXPECT_TRUE(dialogs.infos.first().contains(first));
    // The folder program runs on its own; its record is the event waited for. The file
    // exists before its line is written, so the wait is on the whole line.
    const QByteArray line = source.path().toUtf8() + '\n';
    // Polls every 20 ms for up to 30 s, since the folder program runs in its own process.
    QDeadlineTimer deadline(30000);
    while (!testsupport::ReadFileBytes(opened).contains(line) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(testsupport::ReadFileBytes(opened).contains(line)) << testsupport::ReadFileBytes(opened).toStdString();
    // Restores the saved XDG variables.
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
}

} // namespace
