/*
 * Tests TUtils' process helpers on a POSIX system. StartAndWait runs a program with a
 * Windows-style parameter string and reports its exit code or why it could not run. ShellExecEx
 * starts programs or hands documents, folders and addresses to QDesktopServices. Wait,
 * HasConsoleOutput, GetWIN32_WBEM and ApplicationVersion are checked against a process state the
 * test controls. Each test gets a fresh temporary folder and a shell script that writes its
 * arguments to args.txt and exits with 5, so the tests can see how a parameter string was split.
 */
#include "HelperOyUtils.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "PeFixture.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

// Stands in for the desktop's opener, which this machine does not have: it records the
// addresses it is asked to open.
class OpenerRecorder : public QObject
{
    Q_OBJECT
public:
    // setUrlHandler calls the slot by its name "open", which needs Q_OBJECT and the moc file
    // included at the end.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class HelperOyProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A script that writes its arguments, one a line, to args.txt beside it and ends
    // with exit code 5.
    QString argumentsScript()
    {
        const QString file = path(QStringLiteral("record.sh"));
        // The script writes to args.tmp and then renames it to args.txt. A test polling for
        // args.txt therefore never reads a half-written file.
        EXPECT_TRUE(testsupport::WriteFileBytes(
            file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                  "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\nexit 5\n"));
        QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner);
        return file;
    }
    QByteArray recordedArguments() const { return testsupport::ReadFileBytes(path(QStringLiteral("args.txt"))); }

    QTemporaryDir m_dir;
};

// Puts an environment variable back as it was.
class EnvironmentGuard
{
public:
    // It records whether the variable was set as well as its value, so an unset variable is unset
    // again rather than left empty.
    explicit EnvironmentGuard(const char *name) : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentGuard()
    {
        if (m_was)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_was;
    QByteArray m_value;
};

TEST_F(HelperOyProcessTest, StartAndWaitAnswersTheExitCodeWhileEventsRun)
{
    int ticks = 0;
    QTimer timer;
    // Ticks counted during StartAndWait show that the event loop kept running while it waited.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    int exitCode = -1;
    QString error;
    ASSERT_TRUE(TUtils::StartAndWait(QStringLiteral("/bin/sh"), QStringLiteral("-c \"sleep 0.2; exit 7\""), &exitCode, &error))
        << error.toStdString();
    EXPECT_EQ(exitCode, 7);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_GT(ticks, 0);
}

TEST_F(HelperOyProcessTest, SetupStyleParametersArriveAsSeparateArguments)
{
    const QString script = argumentsScript();
    int exitCode = -1;
    // The quotes are removed but the content is kept whole. For example, /MERGETASKS="!fbserver"
    // arrives as /MERGETASKS=!fbserver, and the DIR value with its blank and backslashes stays one
    // argument.
    ASSERT_TRUE(TUtils::StartAndWait(script, QStringLiteral("/RUN=false /NOCANCEL /SILENT /MERGETASKS=\"!fbserver\" /DIR=\"C:\\VELMORAN\\Nuvato 9\""),
                                     &exitCode));
    EXPECT_EQ(exitCode, 5);
    EXPECT_EQ(recordedArguments(), "/RUN=false\n/NOCANCEL\n/SILENT\n/MERGETASKS=!fbserver\n/DIR=C:\\VELMORAN\\Nuvato 9\n");
}

TEST_F(HelperOyProcessTest, EnvironmentVariablesInTheNameAreExpanded)
{
    argumentsScript();
    EnvironmentGuard guard("HELPEROY_TEST_FOLDER");
    qputenv("HELPEROY_TEST_FOLDER", m_dir.path().toLocal8Bit());
    // The %VAR%, $VAR and ${VAR} forms must all expand to the temporary folder.
    const char *forms[] = {"%HELPEROY_TEST_FOLDER%/record.sh", "$HELPEROY_TEST_FOLDER/record.sh",
                           "${HELPEROY_TEST_FOLDER}/record.sh"};
    for (const char *form : forms) {
        SCOPED_TRACE(form);
        // The old record is removed so that each form is judged by its own run.
        QFile::remove(path(QStringLiteral("args.txt")));
        int exitCode = -1;
        QString error;
        EXPECT_TRUE(TUtils::StartAndWait(QString::fromLatin1(form), QStringLiteral("x"), &exitCode, &error))
            << error.toStdString();
        EXPECT_EQ(exitCode, 5);
        EXPECT_EQ(recordedArguments(), "x\n");
    }
    // A variable that is not set stays as written, so the program is not found.
    QString error;
    // A null exit-code pointer is allowed, and the error quotes the unexpanded name.
    EXPECT_FALSE(TUtils::StartAndWait(QStringLiteral("%HELPEROY_NOT_SET_9431%/record.sh"), QString(), nullptr, &error));
    EXPECT_TRUE(error.contains(QLatin1String("%HELPEROY_NOT_SET_9431%")));
}

TEST_F(HelperOyProcessTest, StartAndWaitReportsWhyAProgramDidNotRun)
{
    PeFixture::Options options;
    const QString setup = path(QStringLiteral("setup.exe"));
    ASSERT_TRUE(PeFixture::write(setup, options));
    EnvironmentGuard guard("PATH");
    // PATH is cut down to the temporary folder, so wine cannot be found for the PE file PeFixture
    // wrote.
    qputenv("PATH", m_dir.path().toLocal8Bit());  // no wine here
    struct Case
    {
        const char *what;
        QString program;
        const char *errorPart;
    };
    const Case cases[] = {
        {"a missing program", path(QStringLiteral("missing/setup")), "does not exist"},
        {"a Windows program without wine", setup, "needs wine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int exitCode = 0;
        QString error;
        EXPECT_FALSE(TUtils::StartAndWait(c.program, QString(), &exitCode, &error));
        // The exit code is set to -1 on failure even though it started at 0.
        EXPECT_EQ(exitCode, -1);
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
        EXPECT_FALSE(TUtils::ShellExecEx(c.program));
    }
}

TEST_F(HelperOyProcessTest, ShellExecExStartsAProgramWithItsParameters)
{
    const QString script = argumentsScript();
    ASSERT_TRUE(TUtils::ShellExecEx(script, QStringLiteral("\"a b\" c"), QStringLiteral("open")));
    // ShellExecEx does not wait for the program, so the test polls for the record.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(path(QStringLiteral("args.txt"))); }, 10000));
    EXPECT_EQ(recordedArguments(), "a b\nc\n");
}

TEST_F(HelperOyProcessTest, ShellExecExHandsDocumentsFoldersAndAddressesToTheDesktop)
{
    OpenerRecorder opener;
    // The recorder takes these four schemes, so nothing reaches a real desktop opener.
    for (const char *scheme : {"file", "https", "http", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opener, "open");
    const QString document = path(QStringLiteral("Kurulum notları.txt"));
    ASSERT_TRUE(testsupport::WriteFileBytes(document, "okunacak\n"));
    struct Case
    {
        const char *what;
        QString target;
        QUrl expected;
    };
    const Case cases[] = {
        {"a document", document, QUrl::fromLocalFile(document)},
        {"a folder", m_dir.path(), QUrl::fromLocalFile(m_dir.path())},
        {"a web address", QStringLiteral("https://example.org/indir?x=1"), QUrl(QStringLiteral("https://example.org/indir?x=1"))},
        {"a bare www name", QStringLiteral("www.example.org"), QUrl(QStringLiteral("http://www.example.org"))},
        {"a mail address", QStringLiteral("mailto:destek@example.org"), QUrl(QStringLiteral("mailto:destek@example.org"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        opener.opened.clear();
        EXPECT_TRUE(TUtils::ShellExecEx(c.target));
        EXPECT_EQ(opener.opened, QList<QUrl>{c.expected});
    }
    // The handlers are removed so later tests do not call into an opener that no longer exists.
    for (const char *scheme : {"file", "https", "http", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(HelperOyProcessTest, ShellExecExRefusesWhatItCannotStart)
{
    const QString script = argumentsScript();
    struct Case
    {
        const char *what;
        QString target;
        QString verb;
    };
    const Case cases[] = {
        {"a missing file", path(QStringLiteral("yok.txt")), QString()},
        {"an empty name", QString(), QString()},
        {"an unknown verb", script, QStringLiteral("print")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TUtils::ShellExecEx(c.target, QString(), c.verb));
    }
    // The refused verb started nothing: a later start that does run is the only record.
    ASSERT_TRUE(TUtils::ShellExecEx(script, QStringLiteral("later")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(path(QStringLiteral("args.txt"))); }, 10000));
    EXPECT_EQ(recordedArguments(), "later\n");
}

TEST_F(HelperOyProcessTest, WhatTheProcessIs)
{
    EXPECT_FALSE(TUtils::IsConsole());
    EXPECT_FALSE(TUtils::IsService());
    EXPECT_TRUE(TUtils::IsDebug());
    // Linux answers the processor from /proc/cpuinfo, and nothing for a class it does not know.
    if (QFile::exists(QStringLiteral("/proc/cpuinfo")))
        EXPECT_TRUE(TUtils::GetWIN32_WBEM(QStringLiteral("Win32_Processor")).has_value());
    EXPECT_FALSE(TUtils::GetWIN32_WBEM(QStringLiteral("Win32_NoSuchClass")).has_value());

    // Standard output open, then closed for a moment.
    EXPECT_TRUE(TUtils::HasConsoleOutput());
    // Buffered output is flushed before the descriptor is closed, so it is neither lost nor
    // written after the swap.
    std::fflush(stdout);
    // A duplicate keeps the real standard output, and dup2 puts it back after the closed-state
    // check.
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ::close(STDOUT_FILENO);
    const bool withoutOutput = TUtils::HasConsoleOutput();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_FALSE(withoutOutput);
    EXPECT_TRUE(TUtils::HasConsoleOutput());
}

TEST_F(HelperOyProcessTest, WaitRunsEventsOnlyForPositiveSeconds)
{
    for (int seconds : {0, -3}) {
        SCOPED_TRACE(seconds);
        bool fired = false;
        // A zero-delay timer is queued. It must still be pending after Wait returns, and fires
        // only in qWaitFor.
        QTimer::singleShot(0, [&fired] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        TUtils::Wait(seconds);
        EXPECT_FALSE(fired) << "no events are processed";
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 1000));
    }
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    TUtils::Wait(1);
    EXPECT_GE(clock.elapsed(), 1000);
    // One second with a 50 ms timer would give about 20 ticks. Five leaves slack for a busy
    // machine.
    EXPECT_GE(ticks, 5);
}

TEST_F(HelperOyProcessTest, ApplicationVersionIsTheExecutablesProductVersion)
{
    PeFixture::Options options;
    // The ProductVersion is padded with blanks, and the answer is expected to be trimmed to
    // "26.02.01".
    options.tables.append({QStringLiteral("041F04B0"), {{QStringLiteral("ProductVersion"), QStringLiteral(" 26.02.01 ")}}});
    const QString exe = path(QStringLiteral("Installer/ninstl.exe"));
    QDir(m_dir.path()).mkdir(QStringLiteral("Installer"));
    ASSERT_TRUE(PeFixture::write(exe, options));
    const QString running = TUtils::Folder()->ExeFileName();
    TUtils::Folder()->SetExePath(exe);
    const QString version = TUtils::ApplicationVersion();
    // The running executable's path is restored before any check, so a failure cannot leave the
    // folder object pointing at the fixture.
    TUtils::Folder()->SetExePath(running);
    EXPECT_EQ(version, QStringLiteral("26.02.01"));
}

} // namespace

#include "HelperOyProcessTest.moc"
