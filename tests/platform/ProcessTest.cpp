/*
 * Runs real child processes through Start and StartAndWait and checks each outcome the wait can
 * report: a normal exit with its code, failure to start with a readable reason, time-out,
 * cancellation and a crash. The fixture gives each test a temporary folder and its own
 * QCoreApplication, made in SetUp and destroyed in TearDown, so the wait can keep the event loop
 * turning. One test runs without the fixture to cover waiting with no application at all. Windows
 * programs are built by PeFixture and either refused when PATH offers no wine or handed to a
 * script named wine. The registry folder and working folder reach the child through its
 * environment and current directory.
 */
#include "Process.h"
#include "RegistryStore.h"

#include "FileTestSupport.h"
#include "PeFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using platform::StartAndWait;
using platform::WaitResult;
using Status = platform::WaitResult::Status;

namespace {

// A QCoreApplication for the length of one test, so that one test can also run
// without any.
class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops before any application exists.
        ASSERT_TRUE(m_dir.isValid());
        m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    // The application is destroyed after every test, which lets ProcessWithoutApplication find
    // none when it runs later in the same binary.
    void TearDown() override { m_application.reset(); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A shell script in the temporary folder, executable.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString file = path(name);
        // The shebang line makes the body run under /bin/sh, and the execute bits set next let the
        // file be started directly.
        EXPECT_TRUE(testsupport::WriteFileBytes(file, "#!/bin/sh\n" + body));
        QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeUser);
        return file;
    }

    // A small Windows program with a version resource.
    QString peFile(const QString &name)
    {
        PeFixture::Options options;
        // PeFixture needs one version table with a single entry to write a version resource; the
        // key string is passed through as it stands.
        options.tables.append({QStringLiteral("040904B0"), {{QStringLiteral("ProductVersion"), QStringLiteral("1.0")}}});
        const QString file = path(name);
        QString error;
        EXPECT_TRUE(PeFixture::write(file, options, &error)) << error.toStdString();
        return file;
    }

    QTemporaryDir m_dir;

private:
    // QCoreApplication keeps references to argc and argv, so they live as members for as long as
    // the application does. The name is a writable array because argv holds char pointers.
    int m_argc = 1;
    char m_name[8] = "process";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_application;
};

// Puts PATH back when a test changed it.
class PathGuard
{
public:
    // PATH is captured at construction and written back in the destructor, so it is restored even
    // when an assertion returns early.
    PathGuard() : m_saved(qgetenv("PATH")) {}
    ~PathGuard() { qputenv("PATH", m_saved); }
    void set(const QString &path) { qputenv("PATH", path.toLocal8Bit()); }

private:
    QByteArray m_saved;
};

TEST_F(ProcessTest, ChildExitCodeArrivesWhileTheEventLoopKeepsRunning)
{
    struct Case
    {
        const char *what;
        const char *command;
        int exitCode;
    };
    const Case cases[] = {
        {"success", "sleep 0.2; exit 0", 0},
        {"a failure code", "sleep 0.2; exit 7", 7},
        {"the highest code", "sleep 0.2; exit 255", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A 10 ms timer on this thread counts ticks. Ticks rise above zero only if StartAndWait
        // keeps processing events during the child's 200 ms sleep.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        const WaitResult result =
            StartAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.command)});
        ASSERT_EQ(result.status, Status::Finished) << result.error.toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.error.isEmpty());
        // The child took 200 ms; a timer of the main thread fired meanwhile.
        EXPECT_GT(ticks, 0);
    }
}

TEST_F(ProcessTest, ProgramsThatCannotStartGiveAClearError)
{
    const QString notExecutable = path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testsupport::WriteFileBytes(notExecutable, "just text\n"));
    struct Case
    {
        const char *what;
        QString program;
        const char *errorPart;
    };
    // Each program fails for a different reason before any process runs. Start and StartAndWait
    // must give the same reason text, and a wait that never started reports exit code -1.
    const Case cases[] = {
        {"a missing file", path(QStringLiteral("missing/setup")), "does not exist"},
        {"a name not on PATH", QStringLiteral("no-such-program-here-9431"), "not found on PATH"},
        {"a folder", m_dir.path(), "is a folder"},
        {"a plain text file", notExecutable, "is not an executable program"},
        {"no name at all", QString(), "No program"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const WaitResult waited = StartAndWait(c.program, {});
        EXPECT_EQ(waited.status, Status::FailedToStart);
        EXPECT_EQ(waited.exitCode, -1);
        EXPECT_TRUE(waited.error.contains(QLatin1String(c.errorPart))) << waited.error.toStdString();
        const platform::StartResult started = platform::Start(c.program, {});
        EXPECT_FALSE(started.started);
        EXPECT_TRUE(started.error.contains(QLatin1String(c.errorPart))) << started.error.toStdString();
    }
}

TEST_F(ProcessTest, WindowsProgramWithoutWineSaysItNeedsWine)
{
    const QString setup = peFile(QStringLiteral("setup.exe"));
    // Even with an execute bit a PE file is never run directly.
    QFile::setPermissions(setup, QFile::permissions(setup) | QFile::ExeOwner);
    QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
    PathGuard pathGuard;
    // PATH holds only an empty bin folder, so findWine finds nothing whatever is installed on the
    // machine.
    pathGuard.set(path(QStringLiteral("bin")));
    ASSERT_TRUE(platform::findWine().isEmpty());

    const WaitResult waited = StartAndWait(setup, {QStringLiteral("/SILENT")});
    EXPECT_EQ(waited.status, Status::FailedToStart);
    EXPECT_TRUE(waited.error.contains(QLatin1String("needs wine"))) << waited.error.toStdString();
    // The error also names the program, not only the missing wine.
    EXPECT_TRUE(waited.error.contains(setup));
    const platform::StartResult started = platform::Start(setup, {});
    EXPECT_FALSE(started.started);
    EXPECT_TRUE(started.error.contains(QLatin1String("needs wine")));
}

TEST_F(ProcessTest, WindowsProgramRunsThroughWineWithItsArguments)
{
    const QString setup = peFile(QStringLiteral("setup.exe"));
    const QString record = path(QStringLiteral("wine-args.txt"));
    // A stand-in for wine that records what it was asked to run.
    QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
    // The script writes each argument on its own line into record and exits with 3. The test can
    // then see both the arguments wine was given and that wine's exit code becomes the program's.
    script(QStringLiteral("bin/wine"), "printf '%s\\n' \"$@\" > '" + record.toLocal8Bit() + "'\nexit 3\n");
    PathGuard pathGuard;
    pathGuard.set(path(QStringLiteral("bin")));

    // Arguments containing a space and a backslash must arrive unchanged. The record shows the
    // setup path first, then each argument on its own line.
    const WaitResult result = StartAndWait(setup, {QStringLiteral("/RUN=false"), QStringLiteral("/DIR=C:\\A B")});
    ASSERT_EQ(result.status, Status::Finished) << result.error.toStdString();
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(testsupport::ReadFileBytes(record), setup.toLocal8Bit() + "\n/RUN=false\n/DIR=C:\\A B\n");
}

TEST_F(ProcessTest, ChildSeesTheRegistryStoreAndItsWorkingFolder)
{
    const QString store = path(QStringLiteral("Registry"));
    platform::RegistryStore::setRootFolder(store);
    QDir(m_dir.path()).mkdir(QStringLiteral("work"));
    const QString out = path(QStringLiteral("env.txt"));
    // The output file is passed as $0, so the script needs no quoting of the path. pwd -P resolves
    // links, which is why the check below uses canonicalFilePath.
    const WaitResult result = StartAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '%s\\n%s\\n' \"$NUVATO_REGISTRY\" \"$(pwd -P)\" > \"$0\""), out},
        path(QStringLiteral("work")));
    // The root is cleared before the assertions so that a failure leaves no store folder set for
    // other tests.
    platform::RegistryStore::setRootFolder(QString());
    ASSERT_EQ(result.status, Status::Finished) << result.error.toStdString();
    const QStringList lines = QString::fromLocal8Bit(testsupport::ReadFileBytes(out)).split(u'\n');
    ASSERT_GE(lines.size(), 2);
    // The child sees the store as an absolute path with a trailing slash, although the folder was
    // never created here.
    EXPECT_EQ(lines.at(0), QFileInfo(store).absoluteFilePath() + u'/');
    EXPECT_EQ(lines.at(1), QFileInfo(path(QStringLiteral("work"))).canonicalFilePath());
}

TEST_F(ProcessTest, MissingWorkingFolderIsAnError)
{
    const WaitResult result =
        StartAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, path(QStringLiteral("nowhere")));
    EXPECT_EQ(result.status, Status::FailedToStart);
    EXPECT_TRUE(result.error.contains(QLatin1String("working folder"))) << result.error.toStdString();
}

TEST_F(ProcessTest, TimeOutAndCancelStopTheChild)
{
    // The case's predicate and the single-shot timer share cancel. The timer can fire only because
    // StartAndWait runs the event loop while it waits.
    bool cancel = false;
    struct Case
    {
        const char *what;
        int timeoutMs;
        std::function<bool()> cancelled;
        Status status;
    };
    const Case cases[] = {
        {"time-out", 150, {}, Status::TimedOut},
        {"cancel", -1, [&cancel] { return cancel; }, Status::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        if (c.cancelled)
            QTimer::singleShot(100, [&cancel] { cancel = true; });
        // exec replaces the shell with sleep, so stopping the child stops the sleep itself. The 10
        // s bound below shows that the 30 s sleep was cut short.
        const WaitResult result = StartAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")},
                                               QString(), c.timeoutMs, c.cancelled);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

TEST_F(ProcessTest, CrashIsNotAnExitCode)
{
    const WaitResult result =
        StartAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")});
    EXPECT_EQ(result.status, Status::Crashed);
    EXPECT_TRUE(result.error.contains(QLatin1String("ended abnormally")));
}

TEST_F(ProcessTest, StartDoesNotWaitAndAnswersThePid)
{
    const QString out = path(QStringLiteral("pid.txt"));
    // Written aside and renamed, so that the file appears whole.
    const platform::StartResult started = platform::Start(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""), out});
    ASSERT_TRUE(started.started) << started.error.toStdString();
    EXPECT_GT(started.pid, 0);
    // qWaitFor processes events while polling for up to 10 s. Because /bin/sh was started
    // directly, its $$ must equal the pid that Start returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    EXPECT_EQ(testsupport::ReadFileBytes(out), QByteArray::number(started.pid));
}

TEST_F(ProcessTest, RecognisesPeFiles)
{
    const QString pe = peFile(QStringLiteral("a.exe"));
    QByteArray badOffset = testsupport::ReadFileBytes(pe);
    // Bytes 0x3C and 0x3D hold the low part of the DOS header's offset to the PE header. Setting
    // them to 0xFFF0 points past the end of the small built file.
    badOffset[0x3C] = char(0xF0);
    badOffset[0x3D] = char(0xFF);
    // A file of MZ and zero bytes has a header offset of 0. That points back at "MZ" instead of a
    // PE signature.
    QByteArray mzOnly = "MZ" + QByteArray(0x40, '\0');
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool pe;
    };
    const Case cases[] = {
        {"a built PE file", testsupport::ReadFileBytes(pe), true},
        {"MZ without PE header", mzOnly, false},
        {"PE offset beyond the file", badOffset, false},
        {"an ELF program", testsupport::ReadFileBytes(QStringLiteral("/bin/sh")), false},
        {"an empty file", QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One probe file is overwritten for each case.
        const QString file = path(QStringLiteral("probe"));
        ASSERT_TRUE(testsupport::WriteFileBytes(file, c.bytes));
        EXPECT_EQ(platform::isPeFile(file), c.pe);
    }
    // A file that does not exist counts as no PE file, without an error.
    EXPECT_FALSE(platform::isPeFile(path(QStringLiteral("missing.exe"))));
}

// Without an application object there is no event loop: the wait blocks instead.
TEST(ProcessWithoutApplication, StartAndWaitStillAnswersTheExitCode)
{
    // This holds because the fixture's tests destroy their application in TearDown; StartAndWait
    // must then block without an event loop.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const WaitResult result = StartAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")});
    ASSERT_EQ(result.status, Status::Finished) << result.error.toStdString();
    EXPECT_EQ(result.exitCode, 7);
    // A 100 ms time-out must still end the child when no event loop is there to deliver timers.
    const WaitResult timedOut = StartAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")},
                                             QString(), 100);
    EXPECT_EQ(timedOut.status, Status::TimedOut);
}

} // namespace
