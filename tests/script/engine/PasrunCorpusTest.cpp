// The differential corpus: every corpus/*.pas runs through pasrun and, wrapped as a
// program, through Free Pascal; both outputs must agree line by line. Cases where our
// dialect differs on purpose carry their expected output in <name>.expected.
//
// Directives in a case's first lines:
//   // fpc-mode: objfpc        compile the wrapper in objfpc mode instead of delphi
//   // define: NAME            pasrun --define NAME, fpc -dNAME
//   // uses: UNIT[, UNIT]      further units of the fpc wrapper (Classes for string lists)
//   // import: UNITS           pasrun --import UNITS (host units such as sysutils)
//   // exit: N                 pasrun's expected exit code (with a .expected file, whose
//                              lines after "--- stderr" are pasrun's standard error)

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../CorpusRunSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct CorpusCase {
    QString name;
    QString path;
    QString mode = QStringLiteral("delphi");
    QStringList defines;
    QString uses;   // further units of the fpc wrapper
    QString imports;   // pasrun's --import
    int exitCode = 0;
    QString expectedFile;   // hand-written expected output, when fpc is not the reference
};

void PrintTo(const CorpusCase &c, std::ostream *os)
{
    *os << c.name.toStdString();
}

std::vector<CorpusCase> loadCases()
{
    std::vector<CorpusCase> cases;
    QDir dir(QStringLiteral(CORPUS_DIR));
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name)) {
        CorpusCase c;
        c.name = fi.completeBaseName();
        c.path = fi.absoluteFilePath();
        QFile f(c.path);
        if (f.open(QIODevice::ReadOnly)) {
            for (int i = 0; i < 8 && !f.atEnd(); ++i) {
                QString line = QString::fromUtf8(f.readLine()).trimmed();
                if (line.startsWith(QLatin1String("// fpc-mode:")))
                    c.mode = line.mid(12).trimmed();
                else if (line.startsWith(QLatin1String("// define:")))
                    c.defines << line.mid(10).trimmed();
                else if (line.startsWith(QLatin1String("// import:")))
                    c.imports = line.mid(10).trimmed();
                else if (line.startsWith(QLatin1String("// uses:")))
                    c.uses = QStringLiteral(", ") + line.mid(8).trimmed();
                else if (line.startsWith(QLatin1String("// exit:")))
                    c.exitCode = line.mid(8).trimmed().toInt();
            }
        }
        QString expected = dir.filePath(c.name + QStringLiteral(".expected"));
        if (QFile::exists(expected))
            c.expectedFile = expected;
        cases.push_back(c);
    }
    return cases;
}

using corpussupport::Lines;
using corpussupport::RunResult;

// Both sides run under C.UTF-8: Free Pascal's programs format with the run-time
// library's defaults, which are the script settings of the C locale (the Turkish ones
// have their own tables in PasFormatTest and the host units' corpus).
RunResult runProgram(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    return corpussupport::Run(program, args, timeoutMs, {}, env);
}

// A script written to `name` in the test's folder; its path.
QString writeScript(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(text);
    return f.fileName();
}

// The Free Pascal side: a case's wrapper is compiled when the case runs. CTest runs each
// case in its own process, so the compilers run in parallel under ctest -j.
class FpcBuilds {
public:
    static FpcBuilds &instance()
    {
        static FpcBuilds builds;
        return builds;
    }
    bool available() const { return !m_fpc.isEmpty() && m_dir.isValid(); }
    QString logFor(const QString &name) const
    {
        auto it = m_logs.find(name);
        return it == m_logs.end() ? QString() : it->second;
    }
    /// The compiled wrapper of a case; empty when it does not compile.
    QString binaryFor(const CorpusCase &c)
    {
        auto it = m_binaries.find(c.name);
        if (it != m_binaries.end())
            return it->second;
        QString caseDir = m_dir.filePath(c.name);
        QDir().mkpath(caseDir);
        QString wrapper = caseDir + QStringLiteral("/wrap.pas");
        QFile w(wrapper);
        if (!w.open(QIODevice::WriteOnly))
            return {};
        w.write(QStringLiteral("program wrap;\n{$mode %1}{$H+}\nuses SysUtils, Variants, Math%3;\n{$I %2}\nbegin\n  Main;\nend.\n")
                    .arg(c.mode, c.path, c.uses)
                    .toUtf8());
        w.close();
        QStringList args{QStringLiteral("-O1"), QStringLiteral("-v0"), QStringLiteral("-FE") + caseDir, wrapper};
        for (const QString &d : c.defines)
            args << QStringLiteral("-d") + d;
        RunResult r = runProgram(m_fpc, args, 120000);
        m_logs[c.name] = r.out + r.err;
        QString exe = caseDir + QStringLiteral("/wrap");
        QString result = r.finished && r.exitCode == 0 && QFile::exists(exe) ? exe : QString();
        m_binaries[c.name] = result;
        return result;
    }

private:
    FpcBuilds() { m_fpc = QStandardPaths::findExecutable(QStringLiteral("fpc")); }

    QString m_fpc;
    QTemporaryDir m_dir;
    std::map<QString, QString> m_binaries;
    std::map<QString, QString> m_logs;
};

class PasrunCorpusTest : public ::testing::TestWithParam<CorpusCase> {
};

TEST_P(PasrunCorpusTest, OutputMatchesReference)
{
    const CorpusCase &c = GetParam();
    QStringList args{c.path};
    for (const QString &d : c.defines)
        args << QStringLiteral("--define") << d;
    if (!c.imports.isEmpty())
        args << QStringLiteral("--import") << c.imports;
    RunResult ours = runProgram(QStringLiteral(PASRUN), args);
    ASSERT_TRUE(ours.started) << "pasrun did not start";
    ASSERT_TRUE(ours.finished) << "pasrun did not finish in time";
    EXPECT_EQ(ours.exitCode, c.exitCode) << ours.err.toStdString();

    FpcBuilds &fpc = FpcBuilds::instance();
    corpussupport::ExpectReferenceOutput(
        ours, c.expectedFile, fpc.available(),
        [&](QString &log) {
            QString exe = fpc.binaryFor(c);
            log = fpc.logFor(c.name);
            return exe;
        },
        [](const QString &exe) { return runProgram(exe, {}); });
}

std::string caseName(const ::testing::TestParamInfo<CorpusCase> &info)
{
    return corpussupport::TestName(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PasrunCorpusTest, ::testing::ValuesIn(loadCases()), caseName);

// The run bounds of pasrun: a script that never ends is stopped at --timeout (its
// thread is busy, only the watchdog can end it), --max-memory bounds its strings and
// arrays, and bad values are usage errors.
TEST(PasrunLimitsTest, TimeoutAndMemoryBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto script = [&](const QString &name, const QString &text) { return writeScript(dir, name, text.toUtf8()); };
    QString spin = script(QStringLiteral("spin.pas"), QStringLiteral("procedure Main;\nbegin\n  WriteLn('start');\n  while True do;\nend;\n"));
    QString grow = script(QStringLiteral("grow.pas"),
                          QStringLiteral("procedure Main;\nvar a: array of Byte;\nbegin\n  SetLength(a, 16 * 1024 * 1024);\n  WriteLn(Length(a));\nend;\n"));
    // a script asleep in a host routine is woken by the time limit: the run stops long
    // before the sleep would end, whether more follows the sleep or not
    QString nap = script(QStringLiteral("nap.pas"),
                         QStringLiteral("procedure Main;\nbegin\n  WriteLn('start');\n  Sleep(20000);\n  WriteLn('woke');\nend;\n"));
    QString lastNap = script(QStringLiteral("lastnap.pas"), QStringLiteral("procedure Main;\nbegin\n  WriteLn('start');\n  Sleep(20000);\nend;\n"));
    const QStringList sysutils{QStringLiteral("--import"), QStringLiteral("sysutils"), QStringLiteral("--timeout"), QStringLiteral("0.5")};
    struct Case {
        const char *what;
        QStringList args;
        int exitCode;
        QString out;
        QString errStart;
    };
    const Case cases[] = {
        {"busy loop stopped", {spin, QStringLiteral("--timeout"), QStringLiteral("0.5")}, 3, QStringLiteral("start\n"), QStringLiteral("4:")},
        {"sleep woken", QStringList{nap} + sysutils, 3, QStringLiteral("start\n"), QStringLiteral("4:3: stopped after 0.5 seconds")},
        {"last sleep woken", QStringList{lastNap} + sysutils, 3, QStringLiteral("start\n"), QStringLiteral("4:3: stopped after 0.5 seconds")},
        {"array past the bound", {grow, QStringLiteral("--max-memory"), QStringLiteral("8")}, 2, QString(), QStringLiteral("4:3: Out of memory")},
        {"array within the bound", {grow, QStringLiteral("--max-memory"), QStringLiteral("32")}, 0, QStringLiteral("16777216\n"), QString()},
        {"timeout not a number", {grow, QStringLiteral("--timeout"), QStringLiteral("soon")}, 64, QString(), QStringLiteral("usage:")},
        {"memory bound of zero", {grow, QStringLiteral("--max-memory"), QStringLiteral("0")}, 64, QString(), QStringLiteral("usage:")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = runProgram(QStringLiteral(PASRUN), c.args, 10000);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err.toStdString();
    }
}

// A run of pasrun with the peak of its resident memory as GNU time reports it (what
// wait4 tells of a child of this process may be this process's own peak, which the
// child's exec inherits); pasrun's own --timeout bounds the wait.
struct MeasuredRun {
    int exitCode = -1;
    QString out;
    QString err;
    long peakKb = 0;
    double seconds = 0;   // wall time of the run
};

MeasuredRun runMeasured(const QStringList &args, const QTemporaryDir &dir)
{
    MeasuredRun r;
    const QByteArray outPath = dir.filePath(QStringLiteral("out.txt")).toLocal8Bit();
    const QByteArray errPath = dir.filePath(QStringLiteral("err.txt")).toLocal8Bit();
    const QByteArray peakPath = dir.filePath(QStringLiteral("peak.txt")).toLocal8Bit();
    std::vector<QByteArray> bytes{"/usr/bin/time", "-f", "%M %e", "-o", peakPath, QByteArray(PASRUN)};
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile out(QString::fromLocal8Bit(outPath)), err(QString::fromLocal8Bit(errPath)), peak(QString::fromLocal8Bit(peakPath));
    if (out.open(QIODevice::ReadOnly))
        r.out = QString::fromUtf8(out.readAll());
    if (err.open(QIODevice::ReadOnly))
        r.err = QString::fromUtf8(err.readAll());
    // the last line is the peak and the wall time; one before it may say how the program ended
    if (peak.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> last = peak.readAll().trimmed().split('\n').last().simplified().split(' ');
        r.peakKb = last.value(0).toLong();
        r.seconds = last.value(1).toDouble();
    }
    return r;
}

// Hostile scripts against the bounds inside long library calls: the time limit ends a
// string-list parse, a StringReplace, a Format and a file read waiting for a pipe's writer
// while they run (what follows the call never prints), and under --max-memory no routine
// grows past the bound: each ends with "Out of memory" (which the script's own handler
// catches) with a peak within 1.5 times the bound above an empty script's.
TEST(PasrunLimitsTest, LongLibraryCallsHoldTheBounds)
{
    if (access("/usr/bin/time", X_OK) != 0)
        GTEST_SKIP() << "GNU time is not installed (setup.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto script = [&](const QString &name, const QString &body) {
        return writeScript(dir, name,
                           (QStringLiteral("procedure Main;\nvar L: TStringList; S, F: string; i: Integer;\nbegin\n") + body
                            + QStringLiteral("\n  WriteLn('done');\nend;\n"))
                               .toUtf8());
    };
    const MeasuredRun empty = runMeasured({script(QStringLiteral("empty.pas"), QString())}, dir);
    ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    ASSERT_GT(empty.peakKb, 0);
    // files read as zeros without taking the disk, and a pipe nobody opens for writing
    auto sparse = [&](const QString &name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return f.fileName();
    };
    const QString pastBound = sparse(QStringLiteral("past.txt"), 300LL << 20);
    const QString withinBound = sparse(QStringLiteral("within.txt"), 40LL << 20);
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    auto loadList = [](const QString &file) {
        return QStringLiteral("  L := TStringList.Create;\n  L.LoadFromFile('%1');\n  WriteLn(L.Count);").arg(file);
    };
    auto caught = [](const QString &body) {
        return QStringLiteral("  try\n%1\n  except\n    on E: Exception do WriteLn(E.ClassName, ': ', E.Message);\n  end;").arg(body);
    };
    struct Case {
        const char *what;
        QString body;
        QStringList limit;
        int exitCode;
        QString errEnd;
        long boundMb;   // 0: no memory bound checked
        QString out;
        double endsWithin = 0;   // seconds the whole run may take, generously past its limit; 0: not checked
    };
    const QStringList quick{QStringLiteral("--timeout"), QStringLiteral("0.5")};
    const QStringList small{QStringLiteral("--max-memory"), QStringLiteral("64"), QStringLiteral("--timeout"), QStringLiteral("120")};
    const QStringList smallQuick{QStringLiteral("--max-memory"), QStringLiteral("64"), QStringLiteral("--timeout"), QStringLiteral("1")};
    const QString caughtOut = QStringLiteral("EOutOfMemory: Out of memory\ndone\n");
    const QStringList quickWide{QStringLiteral("--timeout"), QStringLiteral("0.5"), QStringLiteral("--max-memory"), QStringLiteral("4096")};
    auto longPair = [](const QString &call) {
        return QStringLiteral("  S := StringOfChar('x', 200000000);\n  F := StringOfChar('x', 200000000);\n  %1\n  WriteLn(i);").arg(call);
    };
    const Case cases[] = {
        {"list read from a pipe without a writer", loadList(pipe), quick, 3, QStringLiteral("stopped after 0.5 seconds"), 0},
        {"pipe opened for writing without a reader",
         QStringLiteral("  i := FileOpen('%1', fmOpenWrite);\n  WriteLn(i);").arg(pipe), quick, 3,
         QStringLiteral("stopped after 0.5 seconds"), 0},
        {"pipe opened for reading without a writer",
         QStringLiteral("  i := FileOpen('%1', fmOpenRead);\n  WriteLn(i > 0);\n  FileClose(i);").arg(pipe), quick, 0, QString(), 0,
         QStringLiteral("TRUE\ndone\n")},
        {"list read from an endless device", loadList(QStringLiteral("/dev/zero")), smallQuick, 2, QStringLiteral("Out of memory"), 64},
        {"list read from a file past the bound", loadList(pastBound), smallQuick, 2, QStringLiteral("Out of memory"), 64},
        {"list decoding a file that fits the bound", loadList(withinBound), smallQuick, 2, QStringLiteral("Out of memory"), 64},
        {"list read from an endless device, caught", caught(loadList(QStringLiteral("/dev/zero"))), smallQuick, 0, QString(), 64, caughtOut},
        {"StringOfChar past the bound", QStringLiteral("  S := StringOfChar('x', 300000000);"), smallQuick, 2,
         QStringLiteral("Out of memory"), 64},
        {"StringOfChar past the bound, caught", caught(QStringLiteral("  S := StringOfChar('x', 300000000);")), smallQuick, 0, QString(),
         64, caughtOut},
        {"Copy of a long text", QStringLiteral("  S := StringOfChar('x', 20000000);\n  F := Copy(S, 1, 20000000) + Copy(S, 2, 20000000);"),
         small, 2, QStringLiteral("Out of memory"), 64},
        {"SetLength of a text", QStringLiteral("  SetLength(S, 300000000);"), small, 2, QStringLiteral("Out of memory"), 64},
        {"WrapText breaking after every character",
         QStringLiteral("  S := StringReplace(StringOfChar(' ', 500000), ' ', 'a ', [rfReplaceAll]);\n  F := StringOfChar('-', 1000);\n"
                        "  S := WrapText(S, F, [' '], 1);"), small, 2,
         QStringLiteral("Out of memory"), 64},
        {"AdjustLineBreaks doubling the breaks", QStringLiteral("  S := StringOfChar(#10, 12000000);\n  S := AdjustLineBreaks(S, tlbsCRLF);"),
         small, 2, QStringLiteral("Out of memory"), 64},
        {"QuotedStr of a text of quotes", QStringLiteral("  S := StringOfChar('''', 30000000);\n  S := QuotedStr(S);"), small, 2,
         QStringLiteral("Out of memory"), 64},
        {"AnsiQuotedStr of a text of quotes", QStringLiteral("  S := StringOfChar('''', 10000000);\n  S := AnsiQuotedStr(S, '''');"),
         small, 2, QStringLiteral("Out of memory"), 64},
        {"text of a long list",
         QStringLiteral("  S := StringOfChar('x', 10000000);\n  L := TStringList.Create;\n  for i := 1 to 10 do L.Add(S);\n  S := L.Text;"),
         small, 2, QStringLiteral("Out of memory"), 64},
        {"comma text stopped while it parses",
         QStringLiteral("  S := StringOfChar(',', 30000000);\n  L := TStringList.Create;\n  L.CommaText := S;"), quick, 3,
         QStringLiteral("stopped after 0.5 seconds"), 0},
        {"StringReplace stopped while it replaces",
         QStringLiteral("  S := StringOfChar('a', 100000000);\n  S := StringReplace(S, 'a', 'bb', [rfReplaceAll]);"), quick, 3,
         QStringLiteral("stopped after 0.5 seconds"), 0},
        // the format takes about half a second on an idle machine: the limit comes well within it
        {"Format stopped while it formats",
         QStringLiteral("  F := '%0:s';\n  for i := 1 to 24 do F := F + F;\n  S := Format(F, ['x']);"),
         {QStringLiteral("--timeout"), QStringLiteral("0.25")}, 3, QStringLiteral("stopped after 0.25 seconds"), 0},
        {"comma text of fifty million parts",
         QStringLiteral("  L := TStringList.Create;\n  L.CommaText := StringOfChar(',', 50000000);"), small, 2,
         QStringLiteral("Out of memory"), 64},
        {"StringReplace doubling a text",
         QStringLiteral("  S := StringOfChar('a', 1000000);\n  for i := 1 to 20 do S := StringReplace(S, 'a', 'aa', [rfReplaceAll]);"),
         small, 2, QStringLiteral("Out of memory"), 64},
        {"Format repeating a long text",
         QStringLiteral("  S := StringOfChar('x', 1000000);\n  F := '%0:s';\n  for i := 1 to 10 do F := F + F;\n  S := Format(F, [S]);"),
         small, 2, QStringLiteral("Out of memory"), 64},
        {"lines of a long text",
         QStringLiteral("  S := StringOfChar(#10, 40000000);\n  L := TStringList.Create;\n  L.Text := S;"), small, 2,
         QStringLiteral("Out of memory"), 64},
        // the case maps and widenings made whole working copies the bound did not see, and
        // a list of short lines cost more than it counted
        {"AnsiUpperCase of a long text", QStringLiteral("  S := StringOfChar('a', 25000000);\n  S := AnsiUpperCase(S);"), small, 2,
         QStringLiteral("Out of memory"), 64},
        {"AnsiLowerCase of a long text, caught", caught(QStringLiteral("  S := StringOfChar('A', 25000000);\n  S := AnsiLowerCase(S);")),
         small, 0, QString(), 64, caughtOut},
        {"StringReplace ignoring case in a long text",
         QStringLiteral("  S := StringOfChar('a', 20000000);\n  S := StringReplace(S, 'A', 'b', [rfReplaceAll, rfIgnoreCase]);"), small,
         2, QStringLiteral("Out of memory"), 64},
        {"a long text widened for WideUpperCase", QStringLiteral("  S := StringOfChar('a', 20000000);\n  S := WideUpperCase(S);"), small,
         2, QStringLiteral("Out of memory"), 64},
        // comparisons and searches of two 200 MB texts ran several seconds past the limit in
        // one call; they now look at it between pieces (a budget the old copies fitted in)
        {"AnsiCompareStr of two long texts", longPair(QStringLiteral("i := AnsiCompareStr(S, F);")), quickWide, 3,
         QStringLiteral("stopped after 0.5 seconds"), 0, QString(), 1.75},
        {"AnsiCompareText of two long texts", longPair(QStringLiteral("i := AnsiCompareText(S, F);")), quickWide, 3,
         QStringLiteral("stopped after 0.5 seconds"), 0, QString(), 1.75},
        {"AnsiSameText of two long texts", longPair(QStringLiteral("if AnsiSameText(S, F) then i := 1;")), quickWide, 3,
         QStringLiteral("stopped after 0.5 seconds"), 0, QString(), 1.75},
        {"LastDelimiter in a long text", QStringLiteral("  S := StringOfChar('x', 300000000);\n  i := LastDelimiter('/\\', S);\n  WriteLn(i);"),
         quickWide, 3, QStringLiteral("stopped after 0.5 seconds"), 0, QString(), 1.75},
        {"a list of one-character lines", QStringLiteral("  L := TStringList.Create;\n  for i := 1 to 20000000 do L.Add('x');"),
         small, 2, QStringLiteral("Out of memory"), 64},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = script(QStringLiteral("case%1.pas").arg(++n), c.body);
        QStringList args{path, QStringLiteral("--import"), QStringLiteral("sysutils")};
        args += c.limit;
        const MeasuredRun r = runMeasured(args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.err.trimmed().endsWith(c.errEnd)) << r.err.toStdString();
        if (c.boundMb > 0)
            EXPECT_LE(r.peakKb, empty.peakKb + c.boundMb * 1024 * 3 / 2) << "peak " << r.peakKb << " KB, empty script " << empty.peakKb << " KB";
        if (c.endsWithin > 0)
            EXPECT_LE(r.seconds, c.endsWithin);
        std::printf("%-45s exit %d, %.2f s, peak %ld KB (empty script %ld KB)\n", c.what, r.exitCode, r.seconds, r.peakKb, empty.peakKb);
    }
}

// A routine of a shared library declared wrongly faults in foreign code and ends the
// process: the lines the script printed before the call still reach standard output.
TEST(PasrunLimitsTest, OutputBeforeAFaultingExternalCallIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fault = writeScript(dir, QStringLiteral("fault.pas"),
                                      "function CStrLen(P: Integer): Integer; external 'strlen@libc.so.6';\n"
                                      "procedure Main;\nbegin\n  WriteLn('one');\n  WriteLn('two');\n  Write('three');\n"
                                      "  WriteLn(CStrLen(12345));\n  WriteLn('never');\nend;\n");
    const RunResult r = runProgram(QStringLiteral(PASRUN), {fault}, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, -1) << "the call was expected to fault; stderr: " << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("one\ntwo\nthree"));
}

// A list saved to a path that names a device is written into it, as Free Pascal writes
// it: the device stays in its place (it was replaced by a regular file holding the text,
// even /dev/null for a script run as root), and a full device's error reaches the script;
// a pipe nobody reads is an error at once and stays a pipe.
TEST(PasrunFilesTest, SavingToADeviceWritesIntoIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray full = dir.filePath(QStringLiteral("full")).toLocal8Bit();
    const QByteArray null = dir.filePath(QStringLiteral("null")).toLocal8Bit();
    const QByteArray pipe = dir.filePath(QStringLiteral("pipe")).toLocal8Bit();
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    if (mknod(full.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0 || mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes can only be made by root";
    const QString save = writeScript(
        dir, QStringLiteral("save.pas"),
        QStringLiteral("procedure Main;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('kasa');\n"
                       "  L.SaveToFile('%1');\n  WriteLn('null written');\n"
                       "  try\n    L.SaveToFile('%2');\n    WriteLn('full written');\n"
                       "  except\n    on E: Exception do WriteLn(E.ClassName);\n  end;\n"
                       "  try\n    L.SaveToFile('%3');\n    WriteLn('pipe written');\n"
                       "  except\n    on E: Exception do WriteLn(E.ClassName);\n  end;\nend;\n")
            .arg(QString::fromLocal8Bit(null), QString::fromLocal8Bit(full), QString::fromLocal8Bit(pipe))
            .toUtf8());
    const RunResult r = runProgram(QStringLiteral(PASRUN), {save}, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("null written\nEFCreateError\nEFCreateError\n"));
    struct stat st{};
    for (const QByteArray &node : {full, null}) {
        ASSERT_EQ(stat(node.constData(), &st), 0) << node.constData();
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << node.constData() << " is no longer a device";
    }
    ASSERT_EQ(stat(pipe.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is no longer a pipe";
}

} // namespace

