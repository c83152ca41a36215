/*
 * Tests TOyGenelCmp's calls that face the system: classifying Windows versions, machine, user and
 * hardware facts read from Linux sources, counting running programs, delaying, restarting,
 * terminating and starting programs. Calls that end or restart the process run in a child copy of
 * this test binary. The kChildDone initializer runs before main, and when OYSYS_CHILD is set it
 * carries out that mode and exits, so the tests never run in a child. A child reports back over a
 * local socket whose server name travels in OYSYS_SERVER; ReportServer creates that server and its
 * WaitForReport collects the text. SystemTest points the program folder into a temporary folder
 * and records every message text through the hook.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "HelperOyUtils.h"
#include "NuvatoSabitler.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn below so that the spawned process gets this process's environment.
extern char **environ;

namespace {

// --- this test program as a child process ------------------------------------------------
//
// Started with OYSYS_CHILD set, the program does what the variable says before the tests
// could run, and never returns to them:
//   report     tells the local server OYSYS_SERVER its arguments and ends;
//   restart    the first copy restarts itself (ApplicationRestart); the restarted copy
//              reports its arguments;
//   terminate  writes to standard output and ends with ApplicationTerminate, with a
//              clean-up handler that would write the file OYSYS_MARKER;
//   terserv    reports its GetTerServExeCount.

QStringList OwnArguments()
{
    // The file holds NUL-terminated fields, so splitting yields a trailing empty field; the loop
    // skips field 0 (the program) and that last field. For prog\0a b\0c\0 the fields are prog, "a
    // b", c and an empty one, giving ["a b", "c"]. An unreadable file gives an empty list.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QList<QByteArray> fields = file.readAll().split('\0');
    for (qsizetype i = 1; i + 1 < fields.size(); ++i)
        arguments << QString::fromLocal8Bit(fields.at(i));
    return arguments;
}

// Sends the text as UTF-8 to the server named in OYSYS_SERVER, waiting up to 10 s to connect and
// 10 s to write. If no connection is made, nothing is sent and the parent's WaitForReport fails.
// std::_Exit ends the child at once with code 0 and runs no atexit handlers or static destructors.
[[noreturn]] void ReportAndExit(const QString &text)
{
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("OYSYS_SERVER"));
    if (socket.waitForConnected(10000)) {
        socket.write(text.toUtf8());
        socket.waitForBytesWritten(10000);
        socket.disconnectFromServer();
    }
    std::_Exit(0);
}

// Arguments are joined with newlines and WaitForReport splits on them, so an argument holding a
// newline would come back as two.
[[noreturn]] void ReportArgumentsAndExit() { ReportAndExit(OwnArguments().join(u'\n')); }

// Registered with atexit by the terminate mode; if the file exists afterwards, the normal exit
// handlers ran.
void WriteMarker()
{
    QFile marker(qEnvironmentVariable("OYSYS_MARKER"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("clean-up ran");
}

// Initialized during static initialization, before main and before any test, so a child does its
// mode and exits without running tests. An empty OYSYS_CHILD gives false and the normal test run.
// The QCoreApplication and its argc/argv are static so they outlive this lambda. Each branch is
// meant to end the process; reaching the final _Exit(99), through an unknown mode or a call that
// returned, gives an exit code the parent's checks reject.
const bool kChildDone = [] {
    const QByteArray mode = qgetenv("OYSYS_CHILD");
    if (mode.isEmpty())
        return false;
    static int argc = 1;
    static char name[] = "child";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (mode == "report") {
        ReportArgumentsAndExit();
    } else if (mode == "restart") {
        // The first copy sets OYSYS_RESTARTED before restarting. The restarted copy finds it in
        // its environment and reports instead of restarting again, which would otherwise repeat
        // without end.
        if (qEnvironmentVariableIsSet("OYSYS_RESTARTED"))
            ReportArgumentsAndExit();
        qputenv("OYSYS_RESTARTED", "1");
        TOyGenelCmp genel;
        genel.ApplicationRestart();
    } else if (mode == "terserv") {
        ReportAndExit(QString::number(TOyGenelCmp::GetTerServExeCount()));
    } else if (mode == "terminate") {
        // The text is written without a newline, so it may still sit in the stdout buffer. The
        // parent expects it on stdout and expects the marker file to be absent: the output reached
        // the pipe while the atexit handler did not run.
        std::atexit(WriteMarker);
        std::fputs("before the end", stdout);
        TOyGenelCmp::ApplicationTerminate();
    }
    std::_Exit(99);
}();

// Resolves /proc/self/exe so that children run this same test binary.
QString TestProgram() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

/// A local server the children report to, with the environment that points them at it.
class ReportServer
{
public:
    // The pid and a counter kept per process make each server name distinct within a run and
    // between runs at the same time. removeServer clears a leftover socket of the same name before
    // listening.
    ReportServer()
    {
        static int counter = 0;
        m_name = QStringLiteral("oysys-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        QLocalServer::removeServer(m_name);
        EXPECT_TRUE(m_server.listen(m_name));
    }

    // The full system environment plus the mode and server name, so a child started with it takes
    // the kChildDone path and reports to this server.
    QProcessEnvironment Environment(const char *mode) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OYSYS_CHILD"), QString::fromLatin1(mode));
        environment.insert(QStringLiteral("OYSYS_SERVER"), m_name);
        return environment;
    }
    QString name() const { return m_name; }

    /// The arguments the next child reports; fails the test when none reports in time.
    QStringList WaitForReport()
    {
        // Waits up to 15 s for a connection, then reads until the child disconnects or 15 s pass
        // with no data. The readAll after the loop collects bytes that arrived together with the
        // disconnect. Empty data gives an empty list, since splitting an empty string would give
        // one empty element.
        if (!m_server.waitForNewConnection(15000)) {
            ADD_FAILURE() << "no child reported";
            return {};
        }
        QLocalSocket *socket = m_server.nextPendingConnection();
        QByteArray data;
        while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(15000))
            data += socket->readAll();
        data += socket->readAll();
        delete socket;
        return data.isEmpty() ? QStringList() : QString::fromUtf8(data).split(u'\n');
    }

private:
    QString m_name;
    QLocalServer m_server;
};

class SystemTest : public ::testing::Test
{
protected:
    // Sets the program path into the temporary folder so that folder functions work there. The
    // hook accepts every message, so none opens a dialog, and it keeps each text for the checks.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            accept = true;
            messages << text;
        });
    }

    QTemporaryDir m_dir;
    TOyGenelCmp genel;
    QStringList messages;
};

// --- versions ------------------------------------------------------------------------------

TEST(WindowsVersion, GenerationOfVersionAndCaption)
{
    // Each case pairs a version string and caption with the expected class. The caption separates
    // workstation and server builds of one version: 6.1.7601 gives Windows 7 or Server 2008 R2,
    // 5.2.3790 gives XP x64 or Server 2003, 4.0 gives NT 4.0 or 95. 11.0 and 10.1 count as newer;
    // a bare "10", 3.51, an empty string and a non-numeric string count as older.
    struct Case
    {
        const char *version;
        const char *caption;
        TOyGenelCmp::TWindowsVersion expected;
    } const cases[] = {
        {"10.0.19045", "Microsoft Windows 10 Pro", TOyGenelCmp::wvWindows10},
        {"10.0.17763", "Microsoft Windows SERVER 2019 Standard", TOyGenelCmp::wvServer2019},
        {"11.0", "Microsoft Windows", TOyGenelCmp::wvNewer},
        {"10.1", "", TOyGenelCmp::wvNewer},
        {"6.1.7601", "Microsoft Windows 7", TOyGenelCmp::wvWindows7},
        {"6.1.7601", "Windows Server 2008 R2", TOyGenelCmp::wvServer2008R2},
        {"6.3.9600", "Windows 8.1", TOyGenelCmp::wvWindows81},
        {"5.2.3790", "Windows XP Professional x64", TOyGenelCmp::wvWinXP64},
        {"5.2.3790", "Windows Server 2003", TOyGenelCmp::wvServer2003},
        {"4.0", "Windows NT Server", TOyGenelCmp::wvNT40},
        {"4.0", "Windows 95", TOyGenelCmp::wvWin95},
        {"4.9", "Windows Me", TOyGenelCmp::wvWinME},
        {"10", "", TOyGenelCmp::wvOlder},
        {"3.51", "", TOyGenelCmp::wvOlder},
        {"", "", TOyGenelCmp::wvOlder},
        {"x.y", "", TOyGenelCmp::wvOlder},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TOyGenelCmp::WindowsVersionOf(QString::fromLatin1(c.version), QString::fromLatin1(c.caption)),
                  c.expected)
            << c.version << " " << c.caption;
    }
}

// On this system GetWindowsVersion reports wvWindows10. ProgramOSControl passes silently for
// wvNewer and wvWindows10 and refuses wvWindows81 with one message naming the program text passed
// in.
TEST_F(SystemTest, ProgramOSControlLetsTheProgramRunOnCurrentGenerations)
{
    EXPECT_EQ(genel.GetWindowsVersion(), TOyGenelCmp::wvWindows10);
    EXPECT_TRUE(genel.ProgramOSControl(TOyGenelCmp::wvNewer, QStringLiteral("Deneme")));
    EXPECT_TRUE(genel.ProgramOSControl(TOyGenelCmp::wvWindows10, QStringLiteral("Deneme")));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(genel.ProgramOSControl(TOyGenelCmp::wvWindows81, QStringLiteral("Deneme")));
    EXPECT_EQ(messages, QStringList(QStringLiteral("Deneme kullandığınız işletim sistemini desteklememektedir.\r\n"
                                                   "Lütfen VELMORAN yetkili birimleriyle irtibata geçiniz.")));
}

// --- machine and user ----------------------------------------------------------------------

TEST_F(SystemTest, GetMachinePrefersTheRegistryStoresComputerName)
{
    // The registry root is moved into the temporary folder and set back at the end, so other tests
    // see their own store. Without a stored ComputerName, GetMachine answers the host name; once
    // the value is written, it answers that value.
    const QString previous = platform::RegistryStore::rootFolder();
    platform::RegistryStore::setRootFolder(m_dir.filePath(QStringLiteral("registry")));
    EXPECT_EQ(genel.GetMachine(), QSysInfo::machineHostName());
    ASSERT_TRUE(platform::RegistryStore().writeString(
        u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", u"ComputerName",
        QStringLiteral("MUHASEBE-PC")));
    EXPECT_EQ(genel.GetMachine(), QStringLiteral("MUHASEBE-PC"));
    platform::RegistryStore::setRootFolder(previous);
}

// Runs an external tool and returns its trimmed standard output, or an empty string when the tool
// does not finish within 15 s.
QString ProgramOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The current user must match id -un. Is64BitOS must agree with whether uname -m contains "64", as
// x86_64 or aarch64 do.
TEST(SystemFacts, UserAndArchitectureAgreeWithTheSystemsTools)
{
    EXPECT_EQ(TOyGenelCmp::GetWindowsCurrentUser(), ProgramOutput(QStringLiteral("id"), {QStringLiteral("-un")}));
    EXPECT_EQ(TOyGenelCmp::Is64BitOS(),
              ProgramOutput(QStringLiteral("uname"), {QStringLiteral("-m")}).contains(QStringLiteral("64")));
    EXPECT_TRUE(TOyGenelCmp::IsOSNT());
}

// Skipped without /etc/machine-id. The serial must equal the machine id's trimmed text, and the
// install date must parse as yyyyMMddHHmmss and lie no later than now.
TEST_F(SystemTest, InstallDateAndSerialComeFromTheMachineIdentity)
{
    QFile id(QStringLiteral("/etc/machine-id"));
    if (!id.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this system has no /etc/machine-id";
    EXPECT_EQ(genel.GetWindowsSerialNumber(), QString::fromLatin1(id.readAll()).trimmed());
    const QString installed = genel.GetWindowsInstallDate();
    const QDateTime when = QDateTime::fromString(installed, QStringLiteral("yyyyMMddHHmmss"));
    ASSERT_TRUE(when.isValid()) << installed.toStdString();
    EXPECT_LE(when, QDateTime::currentDateTime());
}

// The management classes answer what the machine's own files say.
TEST_F(SystemTest, ManagementClassesAnswerWhatLinuxKnows)
{
    // Win32_Processor's Name must equal the first model name line of /proc/cpuinfo after the
    // colon, trimmed by ProgramOutput. Win32_BaseBoard holds one row whose Product is the DMI
    // board name, or empty when that file is missing.
    const std::optional<QList<QVariantMap>> processors = genel.GetWIN32_WBEM(QStringLiteral("Win32_Processor"));
    ASSERT_TRUE(processors.has_value());
    ASSERT_FALSE(processors->isEmpty());
    EXPECT_EQ(processors->front().value(QStringLiteral("Name")).toString(),
              ProgramOutput(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                   QStringLiteral("grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2-")}));
    const std::optional<QList<QVariantMap>> board = genel.GetWIN32_WBEM(QStringLiteral("Win32_BaseBoard"));
    ASSERT_TRUE(board.has_value());
    ASSERT_EQ(board->size(), 1);
    EXPECT_EQ(board->front().value(QStringLiteral("Product")).toString(),
              ProgramOutput(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                   QStringLiteral("cat /sys/class/dmi/id/board_name 2>/dev/null")}));

    // The OS class has one row that agrees with the serial and install-date getters; InstallDate
    // only has to start with the getter's text. An unknown class gives no value at all rather than
    // an empty list.
    const std::optional<QList<QVariantMap>> os = genel.GetWIN32_WBEM_Windows();
    ASSERT_TRUE(os.has_value());
    ASSERT_EQ(os->size(), 1);
    EXPECT_EQ(os->front().value(QStringLiteral("SerialNumber")).toString(), genel.GetWindowsSerialNumber());
    EXPECT_TRUE(os->front().value(QStringLiteral("InstallDate")).toString().startsWith(genel.GetWindowsInstallDate()));
    EXPECT_FALSE(genel.GetWIN32_WBEM(QStringLiteral("Win32_NoSuchClass")).has_value());
}

TEST(SystemFacts, GetNuvatoVersionIsTheApplicationConstants)
{
    // Create's last argument sets the version. Changing it through Sabitler afterwards changes the
    // answer, so GetNuvatoVersion reads the constants on each call.
    TSabitler::Create(QStringLiteral("DNM"), QStringLiteral("26.02.01"), 7);
    EXPECT_EQ(TOyGenelCmp::GetNuvatoVersion(), 7);
    Sabitler()->SetNuvatoVersion(9);
    EXPECT_EQ(TOyGenelCmp::GetNuvatoVersion(), 9);
}

// --- running programs ----------------------------------------------------------------------

TEST_F(SystemTest, CalisanProgramSayCountsProcessesByProgramName)
{
    // /bin/sleep is copied under a name nothing else uses, so only the processes started here can
    // match.
    const QString copy = m_dir.filePath(QStringLiteral("SayTestProg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QStringLiteral("SayTestProg")), 0);

    QProcess first, second;
    for (QProcess *process : {&first, &second}) {
        process->start(copy, {QStringLiteral("60")});
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    // A Windows program under wine shows its .exe path as its first argument.
    const char *wineArgs[] = {"C:\\Program Files\\Sms\\SMSServer.exe", "60", nullptr};
    pid_t winePid = 0;
    ASSERT_EQ(posix_spawn(&winePid, "/bin/sleep", nullptr, nullptr, const_cast<char **>(wineArgs), environ), 0);

    // Names match without regard to case. The spawned process counts by the file name at the end
    // of its Windows-style first argument. An empty name counts nothing.
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QStringLiteral("saytestprog")), 2);
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QStringLiteral("SAYTESTPROG")), 2);
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QStringLiteral("smsserver.exe")), 1);
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QString()), 0);

    // Each process is killed and reaped, so none lingers as a zombie in the process list before
    // the counts are checked again.
    first.kill();
    second.kill();
    kill(winePid, SIGKILL);
    first.waitForFinished();
    second.waitForFinished();
    waitpid(winePid, nullptr, 0);
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QStringLiteral("saytestprog")), 0);
    EXPECT_EQ(TOyGenelCmp::CalisanProgramSay(QStringLiteral("smsserver.exe")), 0);
}

TEST_F(SystemTest, GetTerServExeCountCountsOnlyInRemoteSessions)
{
    // A copy of this program under a name of its own, and two other programs of that
    // name, so that nothing else running here is counted.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("other"))));
    const QString copy = m_dir.filePath(QStringLiteral("TerServKopya"));
    const QString other = m_dir.filePath(QStringLiteral("other/terservkopya"));
    ASSERT_TRUE(QFile::copy(TestProgram(), copy));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), other));
    QProcess first, second;
    for (QProcess *process : {&first, &second}) {
        process->start(other, {QStringLiteral("60")});
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    // A local session counts 0 although three processes share the name. An SSH or xrdp session
    // counts 3: the two sleeps and the child itself, matched across case.
    struct Case
    {
        const char *what;
        const char *variable;
        const char *count;
    } const cases[] = {
        {"a local session", nullptr, "0"},
        {"an SSH session", "SSH_CONNECTION", "3"},
        {"an xrdp desktop", "XRDP_SESSION", "3"},
    };
    for (const Case &c : cases) {
        ReportServer server;
        QProcessEnvironment environment = server.Environment("terserv");
        // Session variables inherited from the parent's own session are removed, so only the
        // case's variable decides.
        for (const char *name : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
            environment.remove(QLatin1String(name));
        if (c.variable)
            environment.insert(QLatin1String(c.variable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(copy, {});
        EXPECT_EQ(server.WaitForReport(), QStringList(QLatin1String(c.count))) << c.what;
        EXPECT_TRUE(child.waitForFinished(15000)) << c.what;
    }
    first.kill();
    second.kill();
    first.waitForFinished();
    second.waitForFinished();
}

// --- waiting, restarting, ending -------------------------------------------------------------

TEST(OyDelay, WaitsWhileEventsAreProcessed)
{
    // A 5 ms timer must fire inside a 40 ms delay, so OyDelay processes events while it waits. A
    // delay of 0 still takes at least 1 ms. A negative delay returns without processing events:
    // the queued call stays pending until processEvents runs it.
    testsupport::Application();
    bool fired = false;
    QTimer::singleShot(5, [&fired] { fired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    TOyGenelCmp::OyDelay(40);
    EXPECT_GE(elapsed.elapsed(), 40);
    EXPECT_TRUE(fired);

    elapsed.restart();
    TOyGenelCmp::OyDelay(0);
    EXPECT_GE(elapsed.elapsed(), 1);

    bool queued = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&queued] { queued = true; }, Qt::QueuedConnection);
    TOyGenelCmp::OyDelay(-1);
    EXPECT_FALSE(queued);
    QCoreApplication::processEvents();
    EXPECT_TRUE(queued);
}

// The first copy must exit normally with code 0 after restarting itself. The restarted copy must
// report the same arguments, including one with a space and one with non-ASCII letters.
TEST(ProgramProcess, ApplicationRestartStartsAnotherCopyWithTheSameArguments)
{
    testsupport::Application();
    ReportServer server;
    QProcess first;
    first.setProcessEnvironment(server.Environment("restart"));
    const QStringList arguments = {QStringLiteral("--kisa"), QStringLiteral("iki kelime"), QStringLiteral("çğş")};
    first.start(TestProgram(), arguments);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(server.WaitForReport(), arguments);
}

// No ReportServer is needed, because the terminate mode only uses the marker path. Exit code 0 and
// the flushed text show a normal end; the missing marker shows the atexit handler did not run.
TEST(ProgramProcess, ApplicationTerminateEndsAtOnceWithExitCodeZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("marker"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OYSYS_CHILD"), QStringLiteral("terminate"));
    environment.insert(QStringLiteral("OYSYS_MARKER"), marker);
    child.setProcessEnvironment(environment);
    child.start(TestProgram(), {});
    ASSERT_TRUE(child.waitForFinished(15000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput(), QByteArray("before the end"));
    EXPECT_FALSE(QFile::exists(marker));
}

// ShellExec's child inherits this process's environment, so the mode and server are set only
// around the call and removed right after, before any later child starts. The parameter string
// splits on spaces outside quotes: "iki kelime" tek gives two arguments. A file that does not
// exist gives false.
TEST_F(SystemTest, ShellExecStartsAProgramWithItsParameters)
{
    ReportServer server;
    qputenv("OYSYS_CHILD", "report");
    qputenv("OYSYS_SERVER", server.name().toUtf8());
    const bool started = genel.ShellExec(TestProgram(), QStringLiteral("\"iki kelime\" tek"));
    qunsetenv("OYSYS_CHILD");
    qunsetenv("OYSYS_SERVER");
    ASSERT_TRUE(started);
    EXPECT_EQ(server.WaitForReport(), QStringList({QStringLiteral("iki kelime"), QStringLiteral("tek")}));
    EXPECT_FALSE(genel.ShellExec(m_dir.filePath(QStringLiteral("yok")), QString()));
}

} // namespace
