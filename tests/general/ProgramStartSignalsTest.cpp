// A program started with StartProgram ends on SIGTERM and SIGINT as its close does, with
// status 0 and within 5 s, in every state a session's end may meet it: idle with its
// window, with a box open, after a Firebird call (the client puts its own handlers in
// place then), with its main thread busy, and with a statement stuck on a frozen server.
// The program is ProgramStartChild, run as a user runs it (offscreen).

#include "FirebirdTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>

namespace {

struct Ended
{
    bool inTime = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray output;
};

class Child
{
public:
    Child(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(PROGRAM_START_CHILD), arguments);
    }

    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    /// Waits until the child has said line; false when it ended or 60 s passed first.
    bool WaitFor(const QByteArray &line)
    {
        QDeadlineTimer deadline(60000);
        while (!m_output.contains(line + '\n')) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
            m_output += m_process.readAll();
        }
        return true;
    }

    void Write(const QByteArray &bytes)
    {
        m_process.write(bytes);
        m_process.waitForBytesWritten(10000);
    }

    /// Sends signal and waits up to 5 s for the end.
    Ended SignalAndWait(int signal)
    {
        Ended ended;
        if (::kill(pid_t(m_process.processId()), signal) != 0)
            return ended;
        ended.inTime = m_process.waitForFinished(5000);
        ended.status = m_process.exitStatus();
        ended.code = m_process.exitCode();
        m_output += m_process.readAll();
        ended.output = m_output;
        return ended;
    }

    const QByteArray &Output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

QProcessEnvironment Offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// A child's own Firebird root in folder, for its embedded engine.
QProcessEnvironment WithEmbeddedFirebird(const QString &folder)
{
    QProcessEnvironment environment = Offscreen();
    const QString root = folder + QStringLiteral("/firebird");
    if (!testsupport::MakeFirebirdRoot(root, {QStringLiteral("ServerMode = SuperClassic")}))
        return {};
    environment.insert(QStringLiteral("FIREBIRD"), root);
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    return environment;
}

struct SignalCase
{
    const char *what;
    const char *mode;
    bool firebird;   // makes an embedded database first
    int signal;
    bool closeRuns;  // the marker is written (by the window's close, or the late clean-up)
    const char *says; // a line the end leaves in the output, when there is one
};

const SignalCase kCases[] = {
    {"idle window, SIGTERM", "window", false, SIGTERM, true, nullptr},
    {"idle window, SIGINT", "window", false, SIGINT, true, nullptr},
    // The box answers as closed (IdCancel), never Yes, and the program does not go on.
    {"question box open, SIGTERM", "box", false, SIGTERM, false, "answer 2"},
    {"question box open, SIGINT", "box", false, SIGINT, false, "answer 2"},
    {"after a Firebird call, SIGTERM", "embedded", true, SIGTERM, true, nullptr},
    {"after a Firebird call, SIGINT", "embedded", true, SIGINT, true, nullptr},
    {"main thread busy for good, SIGTERM", "busy", false, SIGTERM, false, nullptr},
    // Returning from main once told to end, the process ends before the exit-time
    // clean-ups of what was loaded after its start (the database engine's, which would
    // race the engine's own threads): the late clean-up never writes its marker.
    {"main thread stops at the request, SIGTERM", "late", false, SIGTERM, false, nullptr},
};

class ProgramStartSignals : public ::testing::TestWithParam<SignalCase>
{
};

} // namespace

TEST_P(ProgramStartSignals, EndsWithZeroWithinFiveSecondsAsItsCloseDoes)
{
    const SignalCase &c = GetParam();
    if (c.firebird && !testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("closed"));
    QStringList arguments{QString::fromLatin1(c.mode)};
    QProcessEnvironment environment = Offscreen();
    if (c.firebird) {
        environment = WithEmbeddedFirebird(dir.path());
        ASSERT_FALSE(environment.isEmpty()) << "cannot make the Firebird root";
        arguments << dir.filePath(QStringLiteral("made.fdb"));
    }
    arguments << marker;
    Child child(arguments, environment);
    ASSERT_TRUE(child.WaitFor("ready")) << child.Output().toStdString();
    if (c.firebird)
        EXPECT_TRUE(child.Output().contains("handler kept\n")) << child.Output().toStdString();

    const Ended ended = child.SignalAndWait(c.signal);
    ASSERT_TRUE(ended.inTime) << "still running 5 s after the signal: " << ended.output.toStdString();
    EXPECT_EQ(ended.status, QProcess::NormalExit) << ended.output.toStdString();
    EXPECT_EQ(ended.code, 0) << ended.output.toStdString();
    EXPECT_EQ(QFile::exists(marker), c.closeRuns) << "the marker was written";
    if (c.says)
        EXPECT_TRUE(ended.output.contains(QByteArray(c.says) + '\n')) << ended.output.toStdString();
    if (QByteArray(c.mode) != "box")
        EXPECT_FALSE(ended.output.contains("box shown")) << ended.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(States, ProgramStartSignals, ::testing::ValuesIn(kCases),
                         [](const auto &info) {
                             std::string name;
                             for (const char *p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// What the tests above rely on: without StartProgram the Firebird client's first call
// replaces the program's SIGTERM handler with its own.
TEST(ProgramStartSignalsPremise, TheFirebirdClientPutsItsOwnHandlerInPlaceOnItsFirstCall)
{
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment environment = WithEmbeddedFirebird(dir.path());
    ASSERT_FALSE(environment.isEmpty());
    Child child({QStringLiteral("embedded-plain"), dir.filePath(QStringLiteral("made.fdb")),
                 dir.filePath(QStringLiteral("closed"))},
                environment);
    ASSERT_TRUE(child.WaitFor("ready")) << child.Output().toStdString();
    EXPECT_TRUE(child.Output().contains("handler replaced\n")) << child.Output().toStdString();
}

// A statement stuck on a server that was frozen (SIGSTOP) after the connection was
// made: the program cannot run its close, so it is ended with 0 after the client's
// shutdown has freed the statement; the client's "connection shutdown" shows in no box.
TEST(ProgramStartSignalsStuck, AStatementStuckOnAFrozenServerStillEndsWithZero)
{
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    testsupport::FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    if (!server.CreateFixtureDatabase(QStringLiteral("stuck.fdb")))
        FIREBIRD_FIXTURE_FAILED(QStringLiteral("cannot make the database on the server"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment environment = WithEmbeddedFirebird(dir.path());
    ASSERT_FALSE(environment.isEmpty());
    Child child({QStringLiteral("stuck"), server.DatabaseName(QStringLiteral("stuck.fdb")), server.Password()},
                environment);
    ASSERT_TRUE(child.WaitFor("connected")) << child.Output().toStdString();
    server.Freeze();
    child.Write("go\n");
    ASSERT_TRUE(child.WaitFor("querying")) << child.Output().toStdString();
    const Ended ended = child.SignalAndWait(SIGTERM);
    server.Thaw();
    ASSERT_TRUE(ended.inTime) << "still running 5 s after SIGTERM: " << ended.output.toStdString();
    EXPECT_EQ(ended.status, QProcess::NormalExit) << ended.output.toStdString();
    EXPECT_EQ(ended.code, 0) << ended.output.toStdString();
    EXPECT_FALSE(ended.output.contains("box shown")) << ended.output.toStdString();
    EXPECT_FALSE(ended.output.contains("answered\n")) << "the frozen server cannot have answered";
}
