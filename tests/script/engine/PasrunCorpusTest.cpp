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

#include <map>
#include <memory>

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
    auto script = [&](const QString &name, const QString &text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    };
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

} // namespace
