/*
 * Checks TOyAdConnection's keep-alive against a real Firebird server. IsNetworkError sorts error
 * texts into lost links and refusals, and two network failures in a row ask for one restart while
 * a refusal is only logged. Other cases cover a link cut while a commit waits, which reports an
 * unknown outcome, and a long running statement, which is left alone. ProbeLog records each probe
 * result and restart through the connection's hooks. The cases wait on it with QTest::qWaitFor,
 * which keeps processing events while it waits. With OY_PROBE_CHILD defined, further cases start
 * the child program in one of its modes and judge it by its printed lines, its exit code and the
 * lines in its marker file.
 */
#include "OyAdConnection.h"

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "LinkProxyTestSupport.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using testsupport::FirebirdTestDatabase;
using testsupport::FirebirdTestServer;

namespace {

// One error text and whether IsNetworkError must call it a network failure.
struct ErrorTextCase
{
    const char *what;
    const char16_t *text;
    bool network;
};

// Lets googletest print a failing case by its name.
std::ostream &operator<<(std::ostream &os, const ErrorTextCase &c) { return os << c.what; }

// Texts of a link that could not be made or broke (refused, handshake rejected, read, write, lost,
// login time-out) count as network failures. Refusals by a server that answered (bad login, too
// many handles, missing file) do not.
const ErrorTextCase kErrorTexts[] = {
    {"firebird_refused", u"Unable to complete network request to host \"127.0.0.1\".\r\n-Failed to establish a connection.", true},
    {"firebird_handshake_timeout", u"connection rejected by remote interface", true},
    {"firebird_read", u"Error reading data from the connection.", true},
    {"firebird_write", u"Error writing data to the connection.", true},
    {"firebird_lost", u"connection lost to database", true},
    {"freetds_connect", u"[FreeTDS][SQL Server]Unable to connect to data source", true},
    {"freetds_read", u"[FreeTDS][SQL Server]Read from the server failed", true},
    {"freetds_write", u"[FreeTDS][SQL Server]Write to the server failed", true},
    {"freetds_login_timeout", u"[FreeTDS][SQL Server]Login timeout expired", true},
    {"firebird_password", u"Your user name and password are not defined. Ask your database administrator to set up a Firebird login.", false},
    {"freetds_login", u"[FreeTDS][SQL Server]Login failed for user 'sa'.", false},
    {"too_many_connections", u"too many open handles to database", false},
    {"missing_file", u"I/O error during \"open\" operation for file \"/tmp/x.fdb\"\r\n-Error while trying to open file", false},
};

class ErrorTextTest : public testing::TestWithParam<ErrorTextCase>
{
};

TEST_P(ErrorTextTest, TellsNetworkFailuresFromRefusals)
{
    EXPECT_EQ(TOyAdConnection::IsNetworkError(QString::fromUtf16(GetParam().text)), GetParam().network);
}

// Each instance is named by its what field, which must hold only letters, digits and underscores
// to be a valid test name.
INSTANTIATE_TEST_SUITE_P(Texts, ErrorTextTest, testing::ValuesIn(kErrorTexts),
                         [](const auto &info) { return std::string(info.param.what); });

// What the probes of one connection reported, and how often it restarted.
struct ProbeLog
{
    std::vector<TOyProbeResult> results;
    int restarts = 0;
    size_t resultsAtFirstRestart = 0;  // the probes reported when the first restart came

    void Attach(TOyAdConnection &connection)
    {
        // Each probe result is appended as it is reported; WaitFor below only counts them.
        connection.SetOnProbe([this](TOyAdConnection *, const TOyProbeResult &r) { results.push_back(r); });
        connection.SetOnRestart([this](TOyAdConnection *) {
            // The post-increment makes this true only on the first restart, so
            // resultsAtFirstRestart is written once.
            if (restarts++ == 0)
                resultsAtFirstRestart = results.size();
        });
    }
    // True once count results have arrived; false when ms passes first.
    bool WaitFor(size_t count, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return results.size() >= count; }, ms);
    }
};

QStringList ServerParams(const QString &database, const QString &password)
{
    // Builds the Key=Value list that SetParams takes for a SYSDBA login with UTF-8 text.
    return {QStringLiteral("Database=") + database, QStringLiteral("User_Name=SYSDBA"),
            QStringLiteral("Password=") + password, QStringLiteral("CharacterSet=UTF8")};
}

QStringList ServerParams(const FirebirdTestServer &server, const QString &file, const QString &password)
{
    // Takes the connection string of one database file on the server.
    return ServerParams(server.DatabaseName(file), password);
}

TEST(TOyAdConnectionTest, CachesTheEngineVersionWhileConnected)
{
    testsupport::Application();
    FirebirdTestDatabase db;
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    TOyAdConnection connection;
    connection.SetParams(db.EngineParams());
    // Before Open no version is known, so the answer is empty.
    EXPECT_TRUE(connection.DBEngineVersion().isEmpty());
    connection.Open();
    const QString version = connection.DBEngineVersion();
    // The fixture's engine reports a version that starts with "3.". The same value is also exposed
    // as the Qt property DBEngineVersion, and Close clears it.
    EXPECT_TRUE(version.startsWith(QLatin1String("3."))) << version.toStdString();
    EXPECT_EQ(connection.property("DBEngineVersion").toString(), version);
    connection.Close();
    EXPECT_TRUE(connection.DBEngineVersion().isEmpty());
}

TEST(TOyAdConnectionTest, ProbesOnlyWhileSwitchedOnAndConnected)
{
    testsupport::Application();
    FirebirdTestDatabase db;
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    TOyAdConnection connection;
    // The default probe interval is 60000 ms. StartProbe refuses until the connection is open and
    // ConnSupply is on.
    EXPECT_EQ(connection.ProbeInterval(), 60000);
    connection.SetParams(db.EngineParams());
    EXPECT_FALSE(connection.StartProbe()) << "not connected";
    connection.Open();
    EXPECT_FALSE(connection.StartProbe()) << "ConnSupply is off";
    ProbeLog log;
    log.Attach(connection);
    connection.ConnSupply = true;
    // At 20 ms the three probes come quickly. Each must succeed against the live database, and
    // none may ask for a restart.
    connection.SetProbeInterval(20);
    ASSERT_TRUE(log.WaitFor(3));
    for (const TOyProbeResult &r : log.results)
        EXPECT_TRUE(r.Ok) << r.ErrorText.toStdString();
    EXPECT_EQ(log.restarts, 0);
}

TEST(TOyAdConnectionTest, RestartsOnceAfterTwoNetworkFailuresInARow)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    QString output;
    ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("alive.fdb"), &output)) << output.toStdString();
    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(ServerParams(server, QStringLiteral("alive.fdb"), server.Password()));
    connection.Open();
    ProbeLog log;
    log.Attach(connection);
    connection.SetProbeInterval(50);
    // The probe's connect time-out, set to 3, bounds each probe once the server is gone.
    connection.SetProbeConnectTimeout(3);
    connection.ConnSupply = true;
    ASSERT_TRUE(log.WaitFor(1));
    ASSERT_TRUE(log.results[0].Ok) << log.results[0].ErrorText.toStdString();

    server.Kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.restarts > 0; }, 60000));
    // The restart came at the second network failure in a row, not the first. Counted
    // up to the restart: the probes go on failing while the wait notices it.
    ASSERT_LE(log.resultsAtFirstRestart, log.results.size());
    int inARow = 0;
    // A result that is not a network failure resets the count, so inARow is the run of network
    // failures that ends at the restart. Two means the first failure alone did not trigger it.
    for (size_t i = 0; i < log.resultsAtFirstRestart; ++i)
        inARow = log.results[i].NetworkError ? inARow + 1 : 0;
    EXPECT_EQ(inARow, 2);
    const size_t seen = log.results.size();
    // Two more probes after the failures already seen, so the check waits long enough for a second
    // restart to show if one were asked for.
    ASSERT_TRUE(log.WaitFor(seen + 2));
    EXPECT_EQ(log.restarts, 1) << "a restart is asked for once";
}

TEST(TOyAdConnectionTest, ARefusedProbeIsLoggedAndRestartsNothing)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("refused.fdb")));
    QStringList traced;
    // Trace lines are collected in traced. Output and trace are switched off again before the
    // lambda, which refers to traced, could outlive it.
    SetDebugOutput([&](const QString &line) { traced << line; });
    SetDebugTraceOn(true);
    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(ServerParams(server, QStringLiteral("refused.fdb"), server.Password()));
    connection.Open();
    // The server stays up; only the probes' password is wrong.
    connection.SetParam(QStringLiteral("Password"), QStringLiteral("wrong"));
    ProbeLog log;
    log.Attach(connection);
    connection.SetProbeInterval(50);
    connection.ConnSupply = true;
    ASSERT_TRUE(log.WaitFor(3));
    SetDebugTraceOn(false);
    SetDebugOutput(nullptr);
    for (const TOyProbeResult &r : log.results) {
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.NetworkError) << r.ErrorText.toStdString();
    }
    EXPECT_EQ(log.restarts, 0);
    // Refusals do not count toward NetworkFailures, so the count stays 0 and no restart follows.
    EXPECT_EQ(connection.NetworkFailures(), 0);
    EXPECT_TRUE(traced.join(u'\n').contains(QLatin1String("Keep-alive probe refused"))) << traced.join(u'\n').toStdString();
}

TEST(TOyAdConnectionTest, WithoutAGeneralComponentALostLinkIsLoggedAndTheConnectionSaysItIsDown)
{
    testsupport::Application();
    ASSERT_EQ(GlobalOyGenel(), nullptr) << "ConnectionLost would end this test program";
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("gone.fdb")));
    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(ServerParams(server, QStringLiteral("gone.fdb"), server.Password()));
    connection.Open();
    QStringList traced;
    SetDebugOutput([&](const QString &line) { traced << line; });
    SetDebugTraceOn(true);
    server.Kill();
    // The statement after the kill fails. The connection then marks the link as lost and itself as
    // not connected, so StartProbe has nothing to watch.
    EXPECT_THROW(connection.ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM CARI")), platform::EDatabaseError);
    SetDebugTraceOn(false);
    SetDebugOutput(nullptr);
    EXPECT_FALSE(connection.Connected());
    EXPECT_TRUE(connection.LinkLost());
    EXPECT_FALSE(connection.StartProbe()) << "nothing to keep alive";
    EXPECT_TRUE(traced.join(u'\n').contains(QLatin1String("Database connection lost: "))) << traced.join(u'\n').toStdString();
}

TEST(TOyAdConnectionTest, RunsOneProbeAtATime)
{
    testsupport::Application();
    FirebirdTestDatabase db;
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    // A "server" that accepts and never answers: each probe hangs until its time-out.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which serverPort reports below.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // The accepted sockets are kept open, so a probe's connection neither fails nor gets an
        // answer and waits out its one-second time-out.
        while (QTcpSocket *socket = silent.nextPendingConnection())
            accepted.emplace_back(socket);
    });
    TOyAdConnection connection;
    connection.SetParams(db.EngineParams());
    connection.Open();
    // The connection was opened on the real database first. Only the probes, which read the
    // Database parameter afresh, go to the silent port.
    connection.SetParam(QStringLiteral("Database"),
                        QStringLiteral("127.0.0.1/%1:/nowhere/silent.fdb").arg(silent.serverPort()));
    ProbeLog log;
    log.Attach(connection);
    connection.SetProbeInterval(20);
    connection.SetProbeConnectTimeout(1);
    connection.ConnSupply = true;
    const bool answered = log.WaitFor(2, 30000);
    // Whatever happened, let a hanging probe go before the connection waits for it.
    connection.ConnSupply = false;
    // Counted before the sockets are closed, while each accepted connection is still on the list.
    const size_t connections = accepted.size();
    accepted.clear();
    silent.close();
    ASSERT_TRUE(answered) << "the connect time-out did not end the probes";
    EXPECT_FALSE(log.results[0].Ok);
    EXPECT_TRUE(log.results[0].NetworkError) << log.results[0].ErrorText.toStdString();
    // Dozens of ticks passed while the probes hung; each probe still came alone.
    EXPECT_LE(connections, log.results.size() + 1);
    EXPECT_EQ(log.restarts, 1);
}

// The commit's answer is swallowed and the link kept open, while new connections still
// work: the keep-alive sees the commit waiting and the server running nothing for it,
// cuts the link within about two intervals, and the commit is of unknown outcome; the
// lost link is told once, nothing restarts.
TEST(TOyAdConnectionTest, ACommitOnALinkThatDiedWithoutClosingIsCutAndOfUnknownOutcome)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("dead.fdb");
    ASSERT_TRUE(server.CreateFixtureDatabase(file));
    // The proxy forwards between the connection and the server. DeadenOldestLinkAtNextAnswer below
    // makes it swallow the next answer on the oldest link, the main connection's, while the
    // probes' new links still pass.
    testsupport::LinkProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Ok()) << proxy.Error().toStdString();
    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(ServerParams(server.DatabaseNameVia(proxy.Port(), file), server.Password()));
    QStringList lost;
    connection.SetOnConnectionLost([&](platform::TADConnection *, const QString &m) { lost << m; });
    connection.Open();
    // A positive id shows the connection learned its server attachment on Open.
    EXPECT_GT(connection.AttachmentId(), 0);
    ProbeLog log;
    log.Attach(connection);
    // A check takes at most the interval and the probe's longest wait (twice its time-out).
    const int interval = 1000;
    // With a 1000 ms interval and a 2 s time-out, one check takes at most 1000 + 4000 ms. Two
    // checks give the 10000 ms bound on the wait for the commit below.
    const int longestProbe = 2 * 2000;
    connection.SetProbeInterval(interval);
    connection.SetProbeConnectTimeout(2);
    connection.ConnSupply = true;
    connection.StartTransaction();
    connection.ExecSQL(QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (8, 'Silgi')"));

    proxy.DeadenOldestLinkAtNextAnswer();
    QElapsedTimer waited;
    waited.start();
    QString outcome;
    try {
        connection.Commit();
        outcome = QStringLiteral("committed");
    } catch (const platform::EOutcomeUnknown &e) {
        outcome = QStringLiteral("unknown");
        EXPECT_TRUE(e.LinkLost());
    } catch (const platform::EDatabaseError &e) {
        outcome = e.message();
    }
    const qint64 freedAfter = waited.elapsed();
    EXPECT_TRUE(proxy.LinkDeadened());
    EXPECT_EQ(outcome, QStringLiteral("unknown"));
    EXPECT_LE(freedAfter, 2 * (interval + longestProbe));
    // The lost-link hook runs once for the cut link, and the connection reports that it was lost
    // with an unknown outcome.
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(connection.LostWithOutcomeUnknown());
    EXPECT_FALSE(connection.Connected());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The cut itself is reported on a probe result flagged DeadLinkCut; the wait gives that
        // result up to 10 s to arrive.
        return std::any_of(log.results.begin(), log.results.end(), [](const TOyProbeResult &r) { return r.DeadLinkCut; });
    }, 10000));
    for (const TOyProbeResult &r : log.results)
        EXPECT_TRUE(r.Ok) << "new connections kept working: " << r.ErrorText.toStdString();
    EXPECT_EQ(log.restarts, 0) << "the lost link's message, not the restart";
    EXPECT_TRUE(server.Isql(file, QStringLiteral("SELECT COUNT(*) FROM STOK WHERE BLKODU = 8;")).output.contains(u'1'))
        << "the commit reached the server";
}

// A statement the server is still running keeps its link, however long it waits.
TEST(TOyAdConnectionTest, ALongStatementTheServerIsRunningIsLeftAlone)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("long.fdb");
    ASSERT_TRUE(server.CreateFixtureDatabase(file));
    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(ServerParams(server, file, server.Password()));
    int losses = 0;
    connection.SetOnConnectionLost([&](platform::TADConnection *, const QString &) { ++losses; });
    connection.Open();
    ProbeLog log;
    log.Attach(connection);
    // At a 200 ms interval and a 2 s time-out, the three-second statement below spans about
    // fifteen probes.
    connection.SetProbeInterval(200);
    connection.SetProbeConnectTimeout(2);
    connection.ConnSupply = true;
    // Runs for three seconds on the server: fifteen intervals.
    const QVariant counted = connection.ExecSQLScalar(QStringLiteral(
        "EXECUTE BLOCK RETURNS (N BIGINT) AS DECLARE T TIMESTAMP; BEGIN N = 0; "
        "T = DATEADD(3 SECOND TO CAST('NOW' AS TIMESTAMP)); "
        "WHILE (CAST('NOW' AS TIMESTAMP) < T) DO N = N + 1; SUSPEND; END"));
    EXPECT_GT(counted.toLongLong(), 0);
    EXPECT_EQ(losses, 0);
    EXPECT_TRUE(connection.Connected());
    ASSERT_TRUE(log.WaitFor(1));
    int seenRunning = 0;
    for (const TOyProbeResult &r : log.results) {
        EXPECT_FALSE(r.DeadLinkCut);
        // A result counts when the probe saw the connection's attachment running a statement. At
        // least two such results show the probes looked during the statement, and none cut the
        // link.
        seenRunning += r.AttachmentRunning == 1;
    }
    EXPECT_GE(seenRunning, 2) << "the probes looked while the statement ran";
    // The fixture's CARI table holds 3 rows. A normal answer here shows the link survived the long
    // statement.
    EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM CARI")).toInt(), 3);
}

#ifdef OY_PROBE_CHILD
struct ChildRun
{
    // The temporary folder holds the marker file, so each run starts without a marker and the
    // child's first start does not take itself for a copy.
    QTemporaryDir dir;
    QProcess process;
    QString output;

    QString Marker() const { return dir.path() + QStringLiteral("/marker.txt"); }
    QString MarkerText() const
    {
        QFile file(Marker());
        // An empty string when the child never wrote the marker.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Takes a raw connection string, such as one that goes through the proxy.
    void StartOn(const QString &database, const QString &password, const QString &mode, int interval)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OY_PROBE_DATABASE"), database);
        env.insert(QStringLiteral("OY_PROBE_PASSWORD"), password);
        Run(env, QString(), 0, mode, interval);
    }
    void Start(const FirebirdTestServer &server, const QString &file, const QString &laterPassword, int limit,
               const QString &mode = QString(), int interval = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OY_PROBE_DATABASE"), server.DatabaseName(file));
        env.insert(QStringLiteral("OY_PROBE_PASSWORD"), server.Password());
        Run(env, laterPassword, limit, mode, interval);
    }
    void Run(QProcessEnvironment env, const QString &laterPassword, int limit, const QString &mode, int interval)
    {
        // Where the box's picture goes when the test is asked to keep it (to look at it
        // on a real display, under xvfb-run): the display is then the caller's.
        if (qEnvironmentVariableIsEmpty("OY_PROBE_SHOT_DIR"))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("OY_PROBE_MODE"), mode);
        env.insert(QStringLiteral("OY_PROBE_INTERVAL"), QString::number(interval));
        env.insert(QStringLiteral("OY_PROBE_MARKER"), Marker());
        env.insert(QStringLiteral("OY_PROBE_LATER_PASSWORD"), laterPassword);
        // Zero for limit or interval makes the child fall back to its own default (no limit, and
        // its default interval).
        env.insert(QStringLiteral("OY_PROBE_LIMIT"), QString::number(limit));
        process.setProcessEnvironment(env);
        // Merged channels put the child's warnings among its printed lines. readyRead appends only
        // while events are processed, as inside qWaitFor.
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += QString::fromUtf8(process.readAll()); });
        // OY_PROBE_CHILD is the child program's path.
        process.start(QStringLiteral(OY_PROBE_CHILD), {});
    }
    ~ChildRun()
    {
        // A child still running is killed, so it does not outlive the case and keep its
        // connection.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

TEST(TOyAdConnectionTest, AChildSeesItsServerKilledStartsItsCopyAndEnds)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("child.fdb")));
    ChildRun child;
    // Default mode: the child probes every 200 ms with no limit and no later password.
    child.Start(server, QStringLiteral("child.fdb"), QString(), 0);
    ASSERT_TRUE(child.process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.output.contains(QLatin1String("probe ok")); }, 30000))
        << child.output.toStdString();
    server.Kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, 60000))
        << child.output.toStdString();
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
    // Exactly two network failures before the restart: the child started its copy at the second
    // and ended with code 0.
    EXPECT_EQ(child.output.count(QLatin1String("probe failed network")), 2) << child.output.toStdString();
    // The new copy ran and found it was the copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.MarkerText().contains(QLatin1String("restarted")); }, 30000))
        << child.MarkerText().toStdString();
    // The first run wrote "started" and the copy, seeing the marker, appended "restarted" and
    // ended.
    EXPECT_TRUE(child.MarkerText().startsWith(QLatin1String("started ")));
}

// What the general-services component tells the user when the server is gone.
const char16_t kLostText[] = u"Dikkat : Veritabanı bağlantısı koptu!. Şimdi program kapatılacaktır.";
// What it adds when a save was under way.
const char16_t kUnknownOutcomeText[] = u"saklayıp saklamadığı bilinemiyor";

// A run of the child in one of its modes.
struct ChildModeCase
{
    const char *what;
    const char *mode;
};

std::ostream &operator<<(std::ostream &os, const ChildModeCase &c) { return os << c.what; }

// "commit" holds its commit, "idle" waits for a line.
const ChildModeCase kChildLoss[] = {
    {"killed_during_commit", "commit"},
    {"killed_when_idle", "idle"},
};

class ChildLossTest : public testing::TestWithParam<ChildModeCase>
{
};

TEST_P(ChildLossTest, TheFailingStatementTellsTheUserAndEndsTheProgram)
{
    testsupport::Application();
    const ChildModeCase &c = GetParam();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("child.fdb");
    ASSERT_TRUE(server.CreateFixtureDatabase(file));
    // SlowCommit.sql installs the commit trigger that the "commit" mode's SLOW_COMMIT context
    // value makes hold the commit.
    const testsupport::IsqlResult trigger = server.Isql(file, QStringLiteral("SlowCommit.sql"));
    ASSERT_EQ(trigger.exitCode, 0) << trigger.output.toStdString();
    ChildRun child;
    const QString mode = QString::fromLatin1(c.mode);
    child.Start(server, file, QString(), 0, mode);
    ASSERT_TRUE(child.process.waitForStarted(10000));
    if (mode == QLatin1String("commit")) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return child.output.contains(QLatin1String("committing")); }, 60000))
            << child.output.toStdString();
        // Killed once the commit is running on the server.
        platform::TADConnection watcher;
        watcher.SetDriverName(QStringLiteral("IB"));
        watcher.SetParams(ServerParams(server, file, server.Password()));
        watcher.Open();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return watcher.ExecSQLScalar(QStringLiteral("SELECT GEN_ID(G_COMMITTING, 0) FROM RDB$DATABASE"))
                           .toLongLong() > 0;
            },
            60000));
        server.Kill();
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return child.output.contains(QLatin1String("idle")); }, 60000))
            << child.output.toStdString();
        server.Kill();
        // In "idle" the server is killed first, and the line then makes the child run its select
        // against the dead server.
        child.process.write("go\n");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, 60000))
        << child.output.toStdString();
    // Output may arrive after the last readyRead was processed, so the rest is read once the child
    // has ended.
    child.output += QString::fromUtf8(child.process.readAll());
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    // Exit code 0 means the program ended through the message path. The child's own returns after
    // a statement give 4 or 5.
    EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.simplified().contains(QStringLiteral("message: ") + QString::fromUtf16(kLostText)))
        << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QLatin1String("link lost: "))) << child.output.toStdString();
    // Only a commit under way may or may not have been stored: the box says so then.
    EXPECT_EQ(child.output.contains(QString::fromUtf16(kUnknownOutcomeText)), mode == QLatin1String("commit"))
        << child.output.toStdString();
    // It ended inside the failing call: the caller never saw the error, nothing restarted.
    EXPECT_FALSE(child.output.contains(QLatin1String("statement "))) << child.output.toStdString();
    EXPECT_FALSE(child.MarkerText().contains(QLatin1String("restarted")));
}

INSTANTIATE_TEST_SUITE_P(Kills, ChildLossTest, testing::ValuesIn(kChildLoss),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(TOyAdConnectionTest, AChildBlockedOnAFrozenServerIsFreedByTheKeepAliveAndRestarts)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("child.fdb");
    ASSERT_TRUE(server.CreateFixtureDatabase(file));
    ChildRun child;
    // The "freeze" mode uses 300 ms probes and a 2 s time-out, and prints "ready" after its first
    // good probe.
    child.Start(server, file, QString(), 0, QStringLiteral("freeze"), 300);
    ASSERT_TRUE(child.process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.output.contains(QLatin1String("ready")); }, 60000))
        << child.output.toStdString();
    server.Freeze();
    // The child's main thread now runs a select that the frozen server never answers.
    child.process.write("go\n");
    const bool ended = QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, 120000);
    // Thawed before any ASSERT can return, so a failing case does not leave the server frozen for
    // the next.
    server.Thaw();
    ASSERT_TRUE(ended) << child.output.toStdString();
    child.output += QString::fromUtf8(child.process.readAll());
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
    EXPECT_FALSE(child.output.contains(QLatin1String("statement "))) << child.output.toStdString();
    // The main thread itself got out of the select: the keep-alive cut its link.
    EXPECT_TRUE(child.output.contains(QLatin1String("link lost: "))) << child.output.toStdString();
    EXPECT_FALSE(child.output.contains(QLatin1String("message: "))) << "the keep-alive's restart, not the message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.MarkerText().contains(QLatin1String("restarted")); }, 30000))
        << child.MarkerText().toStdString();
    // Thawed, the server answers again.
    const testsupport::IsqlResult after = server.Isql(file, QStringLiteral("SELECT COUNT(*) FROM CARI;"));
    EXPECT_EQ(after.exitCode, 0) << after.output.toStdString();
    // The fixture's CARI table holds 3 rows.
    EXPECT_TRUE(after.output.contains(u'3')) << after.output.toStdString();
}

// "early" connects once, "reconnect" connects again first, "attach" is frozen before
// the connection's own first statements (looking up its attachment).
const ChildModeCase kEarlyFreezes[] = {
    {"frozen_in_the_first_second_of_a_connection", "early"},
    {"frozen_in_the_first_second_after_a_reconnect", "reconnect"},
    {"frozen_as_the_link_is_made", "attach"},
};

class EarlyFreezeTest : public testing::TestWithParam<ChildModeCase>
{
};

TEST_P(EarlyFreezeTest, TheKeepAliveWatchesFromTheConnectAndFreesTheStuckStatementWithinTwoChecks)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("child.fdb");
    ASSERT_TRUE(server.CreateFixtureDatabase(file));
    // The child's probe pace and time-out: a check takes at most the interval and the
    // probe's longest wait (twice its time-out).
    const int interval = 1000;
    const int longestProbe = 2 * 2000;
    ChildRun child;
    child.Start(server, file, QString(), 0, QString::fromLatin1(GetParam().mode), interval);
    ASSERT_TRUE(child.process.waitForStarted(10000));
    // "connected" is printed just before the child blocks on its input, and in "attach" even
    // before the connection's own first statements. The freeze below therefore comes right at the
    // start of the watch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.output.contains(QLatin1String("connected")); }, 60000))
        << child.output.toStdString();
    // Frozen at once; the child's main thread never gets back to its event loop.
    server.Freeze();
    QElapsedTimer sinceFreeze;
    sinceFreeze.start();
    child.process.write("go\n");
    const bool freed = QTest::qWaitFor([&] { return child.output.contains(QLatin1String("link lost: ")); }, 120000);
    const qint64 noticedAfter = sinceFreeze.elapsed();
    const bool ended = QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, 60000);
    // Thawed before the ASSERTs below, which return early on failure.
    server.Thaw();
    ASSERT_TRUE(freed) << child.output.toStdString();
    EXPECT_LE(noticedAfter, 2 * (interval + longestProbe)) << child.output.toStdString();
    ASSERT_TRUE(ended) << child.output.toStdString();
    child.output += QString::fromUtf8(child.process.readAll());
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
    EXPECT_FALSE(child.output.contains(QLatin1String("statement "))) << child.output.toStdString();
    EXPECT_FALSE(child.output.contains(QLatin1String("message: "))) << "the keep-alive's restart, not the message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.MarkerText().contains(QLatin1String("restarted")); }, 30000))
        << child.MarkerText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Freezes, EarlyFreezeTest, testing::ValuesIn(kEarlyFreezes),
                         [](const auto &info) { return std::string(info.param.what); });

// The link dies without closing under the commit: the keep-alive cuts it, the box names
// the lost database and the save of unknown outcome, Error.Log gets that line, and the
// program ends without restarting.
TEST(TOyAdConnectionTest, AChildWhoseCommitAnswerIsSwallowedTellsTheSaveMayBeStoredAndEnds)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("child.fdb");
    ASSERT_TRUE(server.CreateFixtureDatabase(file));
    testsupport::LinkProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Ok()) << proxy.Error().toStdString();
    ChildRun child;
    // The box is shown as a person sees it and saved as a picture.
    const QString shotDir = qEnvironmentVariable("OY_PROBE_SHOT_DIR", child.dir.path());
    const QString shot = shotDir + QStringLiteral("/lost-database-box.png");
    QFile::remove(shot);
    // The child copies this process's environment when it starts. OY_PROBE_SHOT is set only around
    // StartOn, so later children do not inherit it.
    qputenv("OY_PROBE_SHOT", shot.toLocal8Bit());
    child.StartOn(server.DatabaseNameVia(proxy.Port(), file), server.Password(), QStringLiteral("deadlink"), 500);
    qunsetenv("OY_PROBE_SHOT");
    ASSERT_TRUE(child.process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.output.contains(QLatin1String("ready ")); }, 60000))
        << child.output.toStdString();
    // The child prints "ready <path>"; the path is the text after "ready " up to the end of that
    // line.
    const QString errorLog = child.output.section(QStringLiteral("ready "), 1).section(u'\n', 0, 0).trimmed();
    // The oldest link through the proxy is the child's connection. Its next answer, the commit's,
    // is swallowed, while the probes' new links still pass.
    proxy.DeadenOldestLinkAtNextAnswer();
    child.process.write("go\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, 60000))
        << child.output.toStdString();
    child.output += QString::fromUtf8(child.process.readAll());
    EXPECT_TRUE(proxy.LinkDeadened());
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0) << child.output.toStdString();
    const QString said = child.output.simplified();
    EXPECT_TRUE(said.contains(QStringLiteral("message: ") + QString::fromUtf16(kLostText))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf16(kUnknownOutcomeText))) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("statement "))) << said.toStdString();
    EXPECT_FALSE(child.MarkerText().contains(QLatin1String("restarted")));
    // A null image would mean the box was never shown or its picture never saved.
    const QImage box(shot);
    EXPECT_FALSE(box.isNull()) << "the box was shown and saved: " << shot.toStdString();
    QFile log(errorLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << errorLog.toStdString();
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString::fromUtf16(kUnknownOutcomeText)));
    // The commit reached the server before its answer was swallowed.
    EXPECT_TRUE(server.Isql(file, QStringLiteral("SELECT COUNT(*) FROM STOK WHERE BLKODU = 7;")).output.contains(u'1'));
}

TEST(TOyAdConnectionTest, AChildWhoseProbeIsRefusedRestartsNothing)
{
    testsupport::Application();
    FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("child.fdb")));
    ChildRun child;
    // The first probe succeeds and then switches the probes to a wrong password. Probes two to
    // four are refused, not network failures, and at the fourth the child ends itself with code 3.
    child.Start(server, QStringLiteral("child.fdb"), QStringLiteral("not-the-password"), 4);
    ASSERT_TRUE(child.process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, 60000))
        << child.output.toStdString();
    // It gave up by itself after its probes (exit code 3): nothing restarted it.
    EXPECT_EQ(child.process.exitCode(), 3) << child.output.toStdString();
    EXPECT_EQ(child.output.count(QLatin1String("probe failed ")), 3) << child.output.toStdString();
    EXPECT_FALSE(child.output.contains(QLatin1String("probe failed network"))) << child.output.toStdString();
    EXPECT_FALSE(child.MarkerText().contains(QLatin1String("restarted")));
}
#endif

} // namespace

