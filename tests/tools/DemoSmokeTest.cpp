// Each demo program, run as a user runs it (offscreen, under the test's locale), starts,
// shows its first window and ends: its "--screenshot" mode saves its pictures and ends
// with 0. The tr_TR label runs this under LANG=tr_TR.UTF-8, where the Firebird demos
// once ended at once ("plugins.conf: illegal line").

#include "DisplayTestSupport.h"
#include "FirebirdTestSupport.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <tuple>
#include <sys/syscall.h>
#include <utility>
#include <vector>

namespace {

struct DemoCase
{
    const char *name;
    const char *program;
    bool firebird;       // makes its Firebird database below --data first
    const char *picture; // the first window's picture
    const char *says;    // a line its output holds, when it reports one
};

std::ostream &operator<<(std::ostream &os, const DemoCase &c) { return os << c.name; }

const DemoCase kDemos[] = {
    {"controlsdemo", CONTROLSDEMO_PROGRAM, false, "form", nullptr},
    {"tabsdemo", TABSDEMO_PROGRAM, false, "tabsdemo-strips", nullptr},
    {"skindemo", SKINDEMO_PROGRAM, false, "card-form", nullptr},
    {"generaldemo", GENERALDEMO_PROGRAM, false, "generaldemo", "SMS: SMS gönderildi."},
    {"griddemo", GRIDDEMO_PROGRAM, true, "griddemo-list", nullptr},
    {"listformdemo", LISTFORMDEMO_PROGRAM, true, "listformdemo-list-form", nullptr},
};

// How many colours a picture has, up to limit: a window with rows has many.
int Colours(const QImage &image, int limit)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < limit; y += 2)
        for (int x = 0; x < image.width() && seen.size() < limit; x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// The files called name anywhere below folder.
QStringList FilesNamed(const QString &folder, const QString &name)
{
    QStringList found;
    for (QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        found << it.next();
    return found;
}

// The environment a demo runs in: offscreen, the user's settings below dir.
QProcessEnvironment DemoEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    return env;
}

// Waits up to ms for the demo to end; one still running then is killed and reaped, so
// that no demo outlives its test. Whether it ended by itself.
bool EndedWithin(QProcess &demo, int ms)
{
    if (demo.waitForFinished(ms))
        return true;
    demo.kill();
    demo.waitForFinished();
    return false;
}

// A demo run to its end: empty failure when it started and ended within four minutes
// (the first start of a Firebird demo makes its database), with how it ended and its
// output, standard error merged in.
struct DemoRun
{
    QString failure;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray output;
};

DemoRun RunDemo(const DemoCase &c, const QStringList &arguments, const QProcessEnvironment &env,
                const QString &folder = QString())
{
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        demo.setWorkingDirectory(folder);
    demo.start(QString::fromUtf8(c.program), arguments);
    DemoRun run;
    if (!demo.waitForStarted(10000)) {
        run.failure = demo.errorString();
        return run;
    }
    if (!EndedWithin(demo, 240000)) {
        run.failure = QStringLiteral("%1 did not end").arg(QString::fromUtf8(c.name));
        return run;
    }
    run.status = demo.exitStatus();
    run.code = demo.exitCode();
    run.output = demo.readAll();
    return run;
}

class DemoSmoke : public ::testing::TestWithParam<DemoCase>
{
};

} // namespace

TEST_P(DemoSmoke, StartsShowsItsFirstWindowAndEnds)
{
    const DemoCase &c = GetParam();
    if (c.firebird && !testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = dir.filePath(QStringLiteral("shots"));
    QStringList arguments;
    if (c.firebird)
        arguments << QStringLiteral("--data") << dir.filePath(QStringLiteral("data"));
    arguments << QStringLiteral("--screenshot") << shots;

    const DemoRun demo = RunDemo(c, arguments, DemoEnvironment(dir), dir.path());
    ASSERT_TRUE(demo.failure.isEmpty()) << demo.failure.toStdString();
    const QString output = QString::fromUtf8(demo.output);
    EXPECT_EQ(demo.status, QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(demo.code, 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("illegal line"))) << output.toStdString();
    // A query the demo's database cannot run falls back quietly (the graph report groups
    // in memory when the server lacks ANALIZGUNBUL).
    EXPECT_FALSE(output.contains(QLatin1String("Dynamic SQL Error"))) << output.toStdString();
    if (c.says)
        EXPECT_TRUE(output.contains(QString::fromUtf8(c.says))) << output.toStdString();
    const QImage first(QDir(shots).filePath(QString::fromUtf8(c.picture) + QStringLiteral(".png")));
    ASSERT_FALSE(first.isNull()) << c.picture << ".png was not written\n" << output.toStdString();
    EXPECT_GT(Colours(first, 64), 16) << "the first window shows more than a plain background";
}

// Started where there is no display and no platform is named (an environment holding
// only HOME), or on an X display nobody serves: the demo says on standard error that it
// needs a display and ends with its status, instead of in Qt's abort; it makes nothing
// (no database) first.
TEST_P(DemoSmoke, WithoutADisplaySaysSoAndEnds)
{
    const DemoCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const struct
    {
        std::optional<QString> display;
        QString says;
    } kDisplays[] = {
        {std::nullopt, QStringLiteral("%1: there is no display").arg(QString::fromUtf8(c.name))},
        {testsupport::UnservedXDisplay(), QStringLiteral("%1: cannot open the display").arg(QString::fromUtf8(c.name))},
    };
    for (const auto &display : kDisplays) {
        SCOPED_TRACE(display.display.value_or(QStringLiteral("DISPLAY unset")).toStdString());
        QStringList arguments;
        if (c.firebird)
            arguments << QStringLiteral("--data") << data;
        const DemoRun demo =
            RunDemo(c, arguments, testsupport::NoDisplayEnvironment(dir.path(), display.display), dir.path());
        ASSERT_TRUE(demo.failure.isEmpty()) << demo.failure.toStdString();
        const QString output = QString::fromUtf8(demo.output);
        EXPECT_EQ(demo.status, QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(demo.code, platform::kExitNoDisplay) << output.toStdString();
        EXPECT_TRUE(output.contains(display.says)) << output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(data)) << "made its data before asking for a display";
    }
}

// A wrong command line gets the usage and status 64 before the demo makes anything; Qt's
// own options (-reverse) stay Qt's; --help prints the usage and ends with 0.
TEST_P(DemoSmoke, AnUnknownOptionPrintsTheUsageAndEnds)
{
    const DemoCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QString::fromUtf8(c.name);
    const struct
    {
        QStringList arguments;
        int code;
        QString says;
    } kCases[] = {
        {{QStringLiteral("--no-such-option")}, 64, name + QStringLiteral(": unknown option --no-such-option")},
        {{QStringLiteral("stray")}, 64, name + QStringLiteral(": unexpected argument stray")},
        {{QStringLiteral("-reverse"), QStringLiteral("--screenshot")}, 64,
         name + QStringLiteral(": no value after the option --screenshot")},
        {{QStringLiteral("--help")}, 0, QStringLiteral("--screenshot")},
    };
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.arguments.join(u' ').toStdString());
        const DemoRun demo = RunDemo(c, k.arguments, DemoEnvironment(dir), dir.path());
        ASSERT_TRUE(demo.failure.isEmpty()) << demo.failure.toStdString();
        const QString output = QString::fromUtf8(demo.output);
        EXPECT_EQ(demo.status, QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(demo.code, k.code) << output.toStdString();
        EXPECT_TRUE(output.contains(k.says)) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("usage: ") + name, Qt::CaseInsensitive)) << output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".local/share/nuvato"))))
            << "made its data before reading its command line";
    }
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoSmoke, ::testing::ValuesIn(kDemos),
                         [](const auto &info) { return std::string(info.param.name); });

// "--exit-after-first-rows", which the start benchmark times: the demo shows its list
// and ends with 0 on its own, on the first start (the database made) and on a later one;
// its help names the option.
namespace {

class DemoFirstRows : public ::testing::TestWithParam<DemoCase>
{
};

// The demos with a list over their database.
std::vector<DemoCase> ListDemos()
{
    std::vector<DemoCase> demos;
    for (const DemoCase &c : kDemos)
        if (c.firebird)
            demos.push_back(c);
    return demos;
}

} // namespace

TEST_P(DemoFirstRows, EndsOnceItsFirstRowsArePainted)
{
    const DemoCase &c = GetParam();
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = DemoEnvironment(dir);
    const auto run = [&](const QStringList &arguments) {
        const DemoRun demo = RunDemo(c, arguments, env, dir.path());
        if (!demo.failure.isEmpty())
            return std::make_pair(-1, demo.failure);
        return std::make_pair(demo.status == QProcess::NormalExit ? demo.code : -1, QString::fromUtf8(demo.output));
    };
    const QStringList arguments{QStringLiteral("--data"), dir.filePath(QStringLiteral("data")),
                                QStringLiteral("--exit-after-first-rows")};
    for (const char *start : {"first start", "later start"}) {
        const auto [code, output] = run(arguments);
        EXPECT_EQ(code, 0) << c.name << ", " << start << ": " << output.toStdString();
    }
    const auto [code, help] = run({QStringLiteral("--help")});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(help.contains(QLatin1String("--exit-after-first-rows"))) << help.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoFirstRows, ::testing::ValuesIn(ListDemos()),
                         [](const auto &info) { return std::string(info.param.name); });

// A demo told to end by SIGTERM, as a session's end or a service manager tells it, once
// its list shows its first rows: its window closes as by its close button (the close
// writes what the window saves) and the program ends with 0 within a few seconds, on the
// first start, which made the database in the same process, as on a later one. The first
// start once hung for ever in the database's detach: the signal left EINTR in the main
// thread's errno, and the embedded engine's file opening loops while errno says so.
namespace {

// The file a demo's close writes below its data folder, when it writes one there.
const char *FileTheCloseWrites(const DemoCase &c)
{
    return QByteArray(c.name) == "griddemo" ? "InvoiceListForm_grdFatura.agr" : nullptr;
}

// Whether the main thread of process pid waits in poll, the system call the kernel
// reports for it; true as well where the kernel does not tell (then the wait is only
// less likely to meet the poll).
bool WaitsInPoll(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    bool number = false;
    const long call = file.readLine().split(' ').value(0).trimmed().toLong(&number);
    if (!number)
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

} // namespace

TEST_P(DemoFirstRows, EndsAtSigtermOnItsFirstStartAndLater)
{
    const DemoCase &c = GetParam();
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = DemoEnvironment(dir);
    const QString data = dir.filePath(QStringLiteral("data"));
    for (const char *start : {"first start", "later start"}) {
        SCOPED_TRACE(std::string(c.name) + ", " + start);
        if (const char *saved = FileTheCloseWrites(c))
            for (const QString &file : FilesNamed(data, QString::fromLatin1(saved)))
                ASSERT_TRUE(QFile::remove(file));
        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.setWorkingDirectory(dir.path());
        demo.start(QString::fromUtf8(c.program), {QStringLiteral("--data"), data, QStringLiteral("--say-first-rows")});
        ASSERT_TRUE(demo.waitForStarted(10000)) << demo.errorString().toStdString();
        // The first start makes the database first: a generous limit for the rows.
        QByteArray said;
        QDeadlineTimer rows(240000);
        while (!said.contains("first rows shown\n") && demo.state() == QProcess::Running && !rows.hasExpired())
            if (demo.waitForReadyRead(int(qMin<qint64>(rows.remainingTime(), 1000))))
                said += demo.readAllStandardOutput();
        if (!said.contains("first rows shown\n")) {
            demo.kill();
            demo.waitForFinished();
            FAIL() << "no first rows: " << said.toStdString() << demo.readAllStandardError().toStdString();
        }
        // The signal meets the main thread where a user's close meets it: idle in the
        // event loop's poll (right after the paint it is often still busy).
        QDeadlineTimer idle(20000);
        while (!WaitsInPoll(demo.processId()) && !idle.hasExpired())
            ASSERT_FALSE(demo.waitForFinished(1)) << "ended before it was told to";
        ASSERT_EQ(::kill(pid_t(demo.processId()), SIGTERM), 0);
        const bool ended = EndedWithin(demo, 20000);
        ASSERT_TRUE(ended) << "still running 20 s after SIGTERM";
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        if (const char *saved = FileTheCloseWrites(c))
            EXPECT_EQ(FilesNamed(data, QString::fromLatin1(saved)).size(), 1) << saved << " written by the close";
    }
}

// SIGTERM at each step of a demo's first start, as a session that ends while the demo
// starts sends it: the demo ends with 0 within 5 s, whatever the database client has
// put in place by then, says nothing of the client's "connection shutdown" (once shown in
// an English box that waited for ever), and leaves no half-made database behind.
namespace {

struct StartPhase
{
    const char *name;
    // Whether the demo, with its data folder and what it printed so far, is in the phase.
    bool (*reached)(const QString &data, const QByteArray &said);
};

bool AnyFileEndsWith(const QString &folder, const char *ending)
{
    for (QDirIterator it(folder, QDir::Files); it.hasNext();)
        if (it.next().endsWith(QLatin1String(ending)))
            return true;
    return false;
}

const StartPhase kStartPhases[] = {
    {"while it starts its engine", [](const QString &data, const QByteArray &) {
         return QFileInfo::exists(data + QStringLiteral("/firebird/firebird.conf"));
     }},
    {"while its database is made", [](const QString &data, const QByteArray &) {
         return AnyFileEndsWith(data, ".fdb.part");
     }},
    {"once its database is made", [](const QString &data, const QByteArray &) {
         return AnyFileEndsWith(data, ".fdb");
     }},
    {"once its first rows show", [](const QString &, const QByteArray &said) {
         return said.contains("first rows shown\n");
     }},
};

} // namespace

TEST_P(DemoFirstRows, EndsWithZeroWithinSecondsAtSigtermInEveryPhaseOfItsFirstStart)
{
    const DemoCase &c = GetParam();
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    for (const StartPhase &phase : kStartPhases) {
        SCOPED_TRACE(std::string(c.name) + ", " + phase.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("data"));
        QProcess demo;
        demo.setProcessEnvironment(DemoEnvironment(dir));
        demo.setWorkingDirectory(dir.path());
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(QString::fromUtf8(c.program), {QStringLiteral("--data"), data, QStringLiteral("--say-first-rows")});
        ASSERT_TRUE(demo.waitForStarted(10000)) << demo.errorString().toStdString();
        QByteArray said;
        QDeadlineTimer limit(240000);
        bool reached = false;
        while (!(reached = phase.reached(data, said)) && demo.state() == QProcess::Running && !limit.hasExpired()) {
            demo.waitForReadyRead(2);
            said += demo.readAll();
        }
        if (!reached) {
            demo.kill();
            demo.waitForFinished();
            FAIL() << "never reached: " << (said + demo.readAll()).toStdString();
        }
        ASSERT_EQ(::kill(pid_t(demo.processId()), SIGTERM), 0);
        const bool ended = EndedWithin(demo, 5000);
        said += demo.readAll();
        ASSERT_TRUE(ended) << "still running 5 s after SIGTERM: " << said.toStdString();
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(demo.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains("connection shutdown")) << said.toStdString();
        EXPECT_FALSE(AnyFileEndsWith(data, ".part")) << "a half-made database was left";
    }
}

// SIGTERM, SIGINT or SIGHUP at any moment of a demo's start, from 0.05 s on: before its
// application object, while it connects to the display, while it makes its database:
// the demo ends with 0 within seconds. The signals once came with the default action
// (status 143) until the window's start-up had taken them.
namespace {

struct EarlySignalCase
{
    const char *name;
    int signal;
    int afterMs;         // from the process's start; not before its main has taken the signals
    bool silentDisplay;  // its display accepts and never answers: the start hangs in connecting
};

std::ostream &operator<<(std::ostream &os, const EarlySignalCase &c) { return os << c.name; }

const EarlySignalCase kEarlySignals[] = {
    {"sigterm_at_50ms", SIGTERM, 50, false},
    {"sigterm_at_150ms", SIGTERM, 150, false},
    {"sigterm_at_400ms", SIGTERM, 400, false},
    {"sigint_at_100ms", SIGINT, 100, false},
    {"sighup_at_100ms", SIGHUP, 100, false},
    {"sigterm_at_50ms_connecting_to_the_display", SIGTERM, 50, true},
    {"sigterm_at_400ms_connecting_to_the_display", SIGTERM, 400, true},
    {"sigint_at_150ms_connecting_to_the_display", SIGINT, 150, true},
};



class DemoEarlySignal : public testing::TestWithParam<std::tuple<DemoCase, EarlySignalCase>>
{
};

} // namespace

TEST_P(DemoEarlySignal, EndsWithZero)
{
    const DemoCase &c = std::get<0>(GetParam());
    const EarlySignalCase &e = std::get<1>(GetParam());
    if (c.firebird && !testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = DemoEnvironment(dir);
    testsupport::SilentXDisplay display;
    if (e.silentDisplay) {
        ASSERT_TRUE(display.Ok()) << "no free X display port";
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display.Name());
    }
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setWorkingDirectory(dir.path());
    demo.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments;
    if (c.firebird)
        arguments << QStringLiteral("--data") << dir.filePath(QStringLiteral("data"));
    QElapsedTimer sinceStart;
    sinceStart.start();
    demo.start(QString::fromUtf8(c.program), arguments);
    ASSERT_TRUE(demo.waitForStarted(10000)) << demo.errorString().toStdString();
    // The moment chosen, waited for as the demo's end: it must not end by itself.
    const qint64 left = e.afterMs - sinceStart.elapsed();
    if (left > 0)
        ASSERT_FALSE(demo.waitForFinished(int(left))) << "ended before it was told to: " << demo.readAll().toStdString();
    QDeadlineTimer mainRuns(10000);
    while (!testsupport::CatchesSignal(demo.processId(), e.signal) && !mainRuns.hasExpired())
        ASSERT_FALSE(demo.waitForFinished(1)) << "ended before it was told to: " << demo.readAll().toStdString();
    ASSERT_EQ(::kill(pid_t(demo.processId()), e.signal), 0);
    const bool ended = EndedWithin(demo, 5000);
    const QByteArray said = demo.readAll();
    ASSERT_TRUE(ended) << "still running 5 s after the signal: " << said.toStdString();
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(demo.exitCode(), 0) << "signalled " << sinceStart.elapsed() << " ms into its start: " << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoEarlySignal, testing::Combine(testing::ValuesIn(kDemos), testing::ValuesIn(kEarlySignals)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The libraries a demo's start must not load: HTTP and printing (libcurl, libcups,
// opened on first use) and Qt's network module, with the Kerberos and proxy libraries it
// pulls in (only the installer's time servers and message socket use it).
const char *const kLoadedOnlyWhenUsed[] = {"libcurl", "libcups", "libQt6Network"};

// A start that sends and prints nothing loads none of them: the dynamic loader's own
// record of every library the demo loaded, until it ended after its first rows, names
// none.
TEST_P(DemoFirstRows, LoadsNoNetworkHttpOrPrintingLibrary)
{
    const DemoCase &c = GetParam();
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = DemoEnvironment(dir);
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), dir.filePath(QStringLiteral("loader")));
    const DemoRun demo = RunDemo(
        c, {QStringLiteral("--data"), dir.filePath(QStringLiteral("data")), QStringLiteral("--exit-after-first-rows")},
        env, dir.path());
    ASSERT_TRUE(demo.failure.isEmpty()) << demo.failure.toStdString();
    ASSERT_EQ(demo.code, 0) << demo.output.toStdString();
    // The loader writes one file per process: loader.<pid>.
    QByteArray record;
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("loader.*")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        record += file.readAll();
    }
    ASSERT_TRUE(record.contains("file=libQt6Widgets.so.6")) << "the loader's record holds the libraries loaded";
    for (const QByteArray &line : record.split('\n'))
        for (const char *library : kLoadedOnlyWhenUsed)
            EXPECT_FALSE(line.contains(library)) << c.name << ": " << line.toStdString();
}

// No demo, list or not, even records one of them as needed: the loader's list of what
// the program would load (LD_TRACE_LOADED_OBJECTS, the loader alone, no main) has the Qt
// libraries the demo does use and none of the ones above.
TEST_P(DemoSmoke, NeedsNoNetworkHttpOrPrintingLibrary)
{
    const DemoCase &c = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    const DemoRun loader = RunDemo(c, {}, env);
    ASSERT_TRUE(loader.failure.isEmpty()) << loader.failure.toStdString();
    const QByteArray list = loader.output;
    ASSERT_EQ(loader.code, 0) << list.toStdString();
    ASSERT_TRUE(list.contains("libQt6Widgets.so.6")) << list.toStdString();
    for (const char *library : kLoadedOnlyWhenUsed)
        EXPECT_FALSE(list.contains(library)) << c.name << " loads " << library << ":\n" << list.toStdString();
}
