#include "App.Global.h"
#include "DisplayTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "InstallerDemoSupport.h"
#include "ReleaseVersion.h"
#include "WindowSystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

using testsupport::ReadFileBytes;

// A settings file as an earlier run left it beside the program.
const QByteArray kStoredSettings = "\xEF\xBB\xBF{\"debug\":true,\"a\":{\"b\":\"x\"}}\r\n";

// Copies a built program into a fresh folder under the name ninstl, as a user would
// find it, and runs it there on the offscreen platform, or in the environment given.
struct ProgramRun
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray standardError;
};

QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// A built program copied to copy, with its permissions, as a user would find it.
bool CopyProgram(const QString &builtProgram, const QString &copy)
{
    return QFile::copy(builtProgram, copy) && QFile::setPermissions(copy, QFile::permissions(builtProgram));
}

ProgramRun runCopy(const QString &builtProgram, const QString &folder,
                   const QProcessEnvironment &environment = offscreenEnvironment())
{
    const QString copy = folder + QStringLiteral("/ninstl");
    EXPECT_TRUE(CopyProgram(builtProgram, copy));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(copy, {});
    EXPECT_TRUE(process.waitForStarted(30000));
    // The refused program ends by itself; the deadline only guards a hang.
    EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not end";
    ProgramRun run;
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.standardError = process.readAllStandardError();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

TEST(ninstl, VersionMismatchShowsTheMessageAndEndsWithFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramRun run = runCopy(QStringLiteral(NINSTL_MISMATCH_PATH), dir.path());
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, TNuvatoApp::kExitVersionMismatch);
    EXPECT_TRUE(run.standardError.contains("Exe versiyonunu kontrol et")) << run.standardError.constData();
    EXPECT_TRUE(run.standardError.contains("Bilgi"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ninstl")})
        << "nothing may be written beside the program";
}

TEST(ninstl, VersionMismatchLeavesAnExistingSettingsFileAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.path() + QStringLiteral("/ninstl.json");
    ASSERT_TRUE(testsupport::WriteFileBytes(settings, kStoredSettings));
    const ProgramRun run = runCopy(QStringLiteral(NINSTL_MISMATCH_PATH), dir.path());
    EXPECT_EQ(run.exitCode, TNuvatoApp::kExitVersionMismatch);
    EXPECT_EQ(ReadFileBytes(settings), kStoredSettings);
}

// Started where there is no display, without a platform named: the version check still
// runs, its message going to standard error; a copy that passes it says that it needs a
// display. Either way the program ends by itself with its status, not in Qt's abort,
// and leaves the settings file beside it as it was.
struct NoDisplayCase
{
    const char *name;
    const char *program;
    bool unservedDisplay; // DISPLAY names a display nobody serves; unset otherwise
    int exitCode;
    const char *says;
};

std::ostream &operator<<(std::ostream &os, const NoDisplayCase &c) { return os << c.name; }

const NoDisplayCase kNoDisplayCases[] = {
    {"MismatchWithoutDisplay", NINSTL_MISMATCH_PATH, false, TNuvatoApp::kExitVersionMismatch, "Exe versiyonunu kontrol et"},
    {"MismatchOnAnUnservedDisplay", NINSTL_MISMATCH_PATH, true, TNuvatoApp::kExitVersionMismatch,
     "Exe versiyonunu kontrol et"},
    {"ReleaseWithoutDisplay", NINSTL_PATH, false, platform::kExitNoDisplay, "ninstl: there is no display"},
    {"ReleaseOnAnUnservedDisplay", NINSTL_PATH, true, platform::kExitNoDisplay, "ninstl: cannot open the display"},
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase>
{
};

TEST_P(NoDisplay, SaysWhyOnStandardErrorAndEndsWithItsStatus)
{
    const NoDisplayCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.path() + QStringLiteral("/ninstl.json");
    ASSERT_TRUE(testsupport::WriteFileBytes(settings, kStoredSettings));
    const std::optional<QString> display =
        c.unservedDisplay ? std::optional(testsupport::UnservedXDisplay()) : std::nullopt;
    const ProgramRun run =
        runCopy(QString::fromUtf8(c.program), dir.path(), testsupport::NoDisplayEnvironment(dir.path(), display));
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.standardError.constData();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError.constData();
    EXPECT_TRUE(run.standardError.contains(c.says)) << run.standardError.constData();
    EXPECT_EQ(ReadFileBytes(settings), kStoredSettings);
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), (QStringList{QStringLiteral("ninstl"), QStringLiteral("ninstl.json")}))
        << "nothing may be written beside the program";
}

INSTANTIATE_TEST_SUITE_P(ninstl, NoDisplay, ::testing::ValuesIn(kNoDisplayCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The version message of a program that does not match its release, shown on a display
// (Xvfb), is ended by SIGTERM as by its close: the program ends with 0 within 5 s, not
// killed by the signal (status 143 from a shell), and writes nothing beside itself.
TEST(ninstl, SigtermWhileTheStartUpMessageIsShownEndsWithZero)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xvfb.isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "Xvfb (xvfb) or xwininfo (x11-utils) is not installed";
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10000));
    const auto stopServer = qScopeGuard([&] {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished();
        }
    });
    QByteArray number;
    QDeadlineTimer serverUp(30000);
    while (!number.contains('\n') && !serverUp.hasExpired() && server.state() == QProcess::Running)
        if (server.waitForReadyRead(1000))
            number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display";
    const QString display = u':' + QString::fromLatin1(number.trimmed());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.path() + QStringLiteral("/ninstl");
    ASSERT_TRUE(CopyProgram(QStringLiteral(NINSTL_MISMATCH_PATH), copy));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(copy, {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const auto stopProgram = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    // The message is up once the display has a window captioned "Bilgi".
    const auto messageShown = [&] {
        QProcess info;
        info.start(xwininfo, {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
        return info.waitForFinished(10000) && info.readAllStandardOutput().contains("\"Bilgi\"");
    };
    QDeadlineTimer shown(60000);
    bool up = false;
    while (!(up = messageShown()) && !shown.hasExpired() && program.state() == QProcess::Running)
        program.waitForFinished(50);
    ASSERT_TRUE(up) << "the message never showed: " << program.readAllStandardError().constData();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000)) << "still running 5 s after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().constData();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ninstl")})
        << "nothing may be written beside the program";
}

// SIGTERM while the program still connects to its display (one that accepts and never
// answers), before its window exists: it ends with 0, not killed by the signal.
TEST(ninstl, SigtermWhileConnectingToTheDisplayEndsWithZero)
{
    testsupport::SilentXDisplay display;
    ASSERT_TRUE(display.Ok()) << "no free X display port";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.path() + QStringLiteral("/ninstl");
    ASSERT_TRUE(CopyProgram(QStringLiteral(NINSTL_PATH), copy));
    QProcess program;
    program.setProcessEnvironment(testsupport::NoDisplayEnvironment(dir.path(), display.Name()));
    program.setWorkingDirectory(dir.path());
    QElapsedTimer sinceStart;
    sinceStart.start();
    program.start(copy, {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // From 0.05 s into the start on; it cannot end by itself meanwhile.
    const qint64 left = 50 - sinceStart.elapsed();
    if (left > 0)
        ASSERT_FALSE(program.waitForFinished(int(left))) << program.readAllStandardError().constData();
    QDeadlineTimer mainRuns(10000);
    while (!testsupport::CatchesSignal(program.processId(), SIGTERM) && !mainRuns.hasExpired())
        ASSERT_FALSE(program.waitForFinished(1)) << program.readAllStandardError().constData();
    program.terminate();
    const bool ended = program.waitForFinished(5000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running 5 s after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().constData();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
}

TEST(ninstl, ReleaseAndBetaBuildsPassTheCheck)
{
    TNuvatoApp app(QStringLiteral("QAL"), 9);
    ASSERT_TRUE(SelfApp());
    EXPECT_TRUE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral(NINSTL_PATH)));
    EXPECT_TRUE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral(NINSTL_BETA_PATH)))
        << "a beta part must not count";
    EXPECT_FALSE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral(NINSTL_MISMATCH_PATH)));
    EXPECT_FALSE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral("/no/such/file")))
        << "no version resource is version 0";
    EXPECT_EQ(TUtils::ExeVersion(QStringLiteral(NINSTL_PATH)), QString::fromLatin1(kReleaseVersion));
}

// Puts the program into folder, set up as a client of silent, and runs it until it asks
// for the version list (its start-up is done and it answers), then asks it to terminate:
// it must end by itself, well before the request's own time-out (60 s), with code 0.
void RunUntilTheListIsAskedThenTerminate(const QString &folder, const installertest::StallingPanel &silent)
{
    const QString copy = folder + QStringLiteral("/ninstl");
    ASSERT_TRUE(CopyProgram(QStringLiteral(NINSTL_PATH), copy));
    installertest::WriteInstallerSettings(folder + QStringLiteral("/settings.ini"), itClient,
                                          QStringLiteral("127.0.0.1"), silent.port());
    QProcess process;
    process.setProcessEnvironment(offscreenEnvironment());
    process.setWorkingDirectory(folder);
    process.start(copy, {});
    ASSERT_TRUE(process.waitForStarted(30000));
    const bool answering =
        QTest::qWaitFor([&] { return silent.ListAsked() > 0 || process.state() == QProcess::NotRunning; }, 30000);
    EXPECT_TRUE(answering && silent.ListAsked() > 0) << "the start-up never reached the list request";
    process.terminate();
    const bool ended = process.waitForFinished(20000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end: " << process.readAllStandardError().constData();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// A termination request (as a session's end or `kill` sends) while the list loads from a
// control-panel server that never answers: the window closes as by its close button, the
// loading is given up, the settings cache is saved and the program ends with code 0.
TEST(ninstl, TerminatedWhileASilentServerHoldsTheListEndsAndSavesTheCache)
{
    testsupport::Application();
    installertest::StallingPanel silent;
    silent.SetSilent(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cache = dir.path() + QStringLiteral("/ninstl.json");
    ASSERT_TRUE(testsupport::WriteFileBytes(cache, "{ \"debug\" : false }\n"));

    RunUntilTheListIsAskedThenTerminate(dir.path(), silent);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ReadFileBytes(cache), QByteArray("\xEF\xBB\xBF{\"debug\":false}\r\n")) << "the settings cache was saved";
    EXPECT_EQ(silent.ListAsked(), 1);
}

// A settings cache the program cannot use: a pipe nobody writes to, a link to a device
// that never ends, bytes that are not UTF-8 (Windows-1254 "Ş", beside "debug":true).
struct UnusableCache
{
    const char *name;
    enum Kind { Fifo, DeviceLink, NotUtf8 } kind;
};

const UnusableCache kUnusableCaches[] = {
    {"Fifo", UnusableCache::Fifo},
    {"LinkToDevZero", UnusableCache::DeviceLink},
    {"NotUtf8", UnusableCache::NotUtf8},
};

class UnusableSettingsCache : public testing::TestWithParam<UnusableCache>
{
};

// The program starts with its defaults as if there were no cache: it reaches its list
// request, a termination request ends it with 0, the cache is told in "Error.Log" and
// left as it was: nothing was loaded, so nothing is saved over it.
TEST_P(UnusableSettingsCache, TheProgramStartsWithItsDefaultsAndLeavesTheCacheAlone)
{
    const UnusableCache &cache = GetParam();
    testsupport::Application();
    installertest::StallingPanel silent;
    silent.SetSilent(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.path() + QStringLiteral("/ninstl.json");
    const QByteArray ansi = "\xEF\xBB\xBF{\"debug\":true,\"name\":\"\xDE\x65ker\"}\r\n";
    switch (cache.kind) {
    case UnusableCache::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        break;
    case UnusableCache::DeviceLink:
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), settings));
        break;
    case UnusableCache::NotUtf8:
        ASSERT_TRUE(testsupport::WriteFileBytes(settings, ansi));
        break;
    }

    RunUntilTheListIsAskedThenTerminate(dir.path(), silent);
    if (HasFatalFailure())
        return;

    const QFileInfo left(settings);
    switch (cache.kind) {
    case UnusableCache::Fifo:
        EXPECT_TRUE(left.exists() && !left.isFile() && !left.isDir() && !left.isSymLink()) << "still the pipe";
        break;
    case UnusableCache::DeviceLink:
        EXPECT_EQ(left.symLinkTarget(), QStringLiteral("/dev/zero"));
        break;
    case UnusableCache::NotUtf8:
        EXPECT_EQ(ReadFileBytes(settings), ansi) << "the bytes are as they were";
        break;
    }
    EXPECT_FALSE(QFileInfo::exists(settings + QStringLiteral(".bad"))) << "no save with entries happened";
    const QByteArray log = ReadFileBytes(dir.path() + QStringLiteral("/Settings/Ini/Error.Log"));
    EXPECT_TRUE(log.contains(QFile::encodeName(settings))) << log.constData();
}

INSTANTIATE_TEST_SUITE_P(ninstl, UnusableSettingsCache, testing::ValuesIn(kUnusableCaches),
                         [](const testing::TestParamInfo<UnusableCache> &info) { return std::string(info.param.name); });

} // namespace
