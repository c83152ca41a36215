// The date and system utilities against Free Pascal: every corpus/*.pas runs through
// pasrun --import dateutils,sysutils and, wrapped as a program using DateUtils and
// SysUtils, through fpc; both under the same regional settings (Turkish, then C),
// the fpc side given the script format settings field by field. A case whose output fpc cannot give (file
// dates stay DOS date-times here, drive letters are errors) carries <name>.expected,
// the same under both settings; its lines after "--- stderr" are pasrun's standard error.
// A first line "// exit: N" gives pasrun's expected exit code.

#include "CorpusRunSupport.h"
#include "PasFormat.h"
#include "TRegionalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

struct CorpusCase {
    QString name;
    QString path;
    QString locale;         // "tr_TR" or "C"
    int exitCode = 0;
    QString expectedFile;
};

// Lets gtest print a case by name and locale, e.g. "dates (tr_TR)", instead of dumping the
// struct's bytes.
void PrintTo(const CorpusCase &c, std::ostream *os)
{
    *os << c.name.toStdString() << " (" << c.locale.toStdString() << ")";
}

std::vector<CorpusCase> loadCases()
{
    std::vector<CorpusCase> cases;
    QDir dir(QStringLiteral(SCRIPT_CORPUS_DIR));
    // The locale loop is the outer one, so every program is listed twice: all tr_TR cases first,
    // then all C cases, each group in file-name order.
    for (const QString &locale : {QStringLiteral("tr_TR"), QStringLiteral("C")}) {
        for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name)) {
            CorpusCase c;
            c.name = fi.completeBaseName();
            c.path = fi.absoluteFilePath();
            c.locale = locale;
            QFile f(c.path);
            if (f.open(QIODevice::ReadOnly)) {
                QString first = QString::fromUtf8(f.readLine()).trimmed();
                // "// exit:" is eight characters, so mid(8) is the rest of the line: "// exit: 2"
                // gives 2, and text that is not a number gives 0.
                if (first.startsWith(QLatin1String("// exit:")))
                    c.exitCode = first.mid(8).trimmed().toInt();
            }
            if (QFile::exists(dir.filePath(c.name + QStringLiteral(".expected"))))
                c.expectedFile = dir.filePath(c.name + QStringLiteral(".expected"));
            cases.push_back(c);
        }
    }
    return cases;
}

using corpussupport::Lines;
using corpussupport::RunResult;

RunResult run(const QString &program, const QStringList &args, const QString &workDir, const QString &locale, int timeoutMs = 120000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // C.UTF-8, not C: both sides read and write their texts as UTF-8 there too
    env.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
    // LANGUAGE is dropped so that a value left in the caller's environment cannot pick the message
    // language over LC_ALL, which would make the two runs differ.
    env.remove(QStringLiteral("LANGUAGE"));
    return corpussupport::Run(program, args, timeoutMs, workDir, env);
}

// Turns text into a Pascal string literal by doubling each quote: O'Neil becomes 'O''Neil'.
QString pascalString(const QString &s)
{
    QString q = s;
    return u'\'' + q.replace(u'\'', QLatin1String("''")) + u'\'';
}

// Free Pascal's default settings made ours: the script format settings of the locale,
// the locale's month and day names.
QString settingsBlock(const QString &locale)
{
    // "C" is mapped to QLocale::c() explicitly rather than being passed to the QLocale(QString)
    // constructor.
    const QLocale l = locale == QLatin1String("C") ? QLocale::c() : QLocale(locale);
    const pas::FormatSettings f = pas::FormatSettingsOf(l);
    const TRegionalSettings s = TRegionalSettings::FromLocale(l);
    QString b;
    // set writes a quoted string assignment; n, below, writes the integer bare.
    auto set = [&b](const QString &field, const QString &value) {
        b += QStringLiteral("  DefaultFormatSettings.%1 := %2;\n").arg(field, pascalString(value));
    };
    auto q = [](const std::u16string &v) { return QString::fromStdU16String(v); };
    auto n = [&b](const QString &field, int value) { b += QStringLiteral("  DefaultFormatSettings.%1 := %2;\n").arg(field).arg(value); };
    set(QStringLiteral("DecimalSeparator"), QChar(f.DecimalSeparator));
    set(QStringLiteral("ThousandSeparator"), QChar(f.ThousandSeparator));
    set(QStringLiteral("DateSeparator"), QChar(f.DateSeparator));
    set(QStringLiteral("TimeSeparator"), QChar(f.TimeSeparator));
    set(QStringLiteral("ShortDateFormat"), q(f.ShortDateFormat));
    set(QStringLiteral("LongDateFormat"), q(f.LongDateFormat));
    set(QStringLiteral("ShortTimeFormat"), q(f.ShortTimeFormat));
    set(QStringLiteral("LongTimeFormat"), q(f.LongTimeFormat));
    set(QStringLiteral("TimeAMString"), q(f.TimeAMString));
    set(QStringLiteral("TimePMString"), q(f.TimePMString));
    set(QStringLiteral("CurrencyString"), q(f.CurrencyString));
    n(QStringLiteral("CurrencyFormat"), f.CurrencyFormat);
    n(QStringLiteral("NegCurrFormat"), f.NegCurrFormat);
    n(QStringLiteral("CurrencyDecimals"), f.CurrencyDecimals);
    // Pascal's name arrays start at 1, so element 0 of ours becomes index 1: s.ShortMonthNames[0]
    // is assigned to ShortMonthNames[1].
    for (int i = 0; i < 12; ++i) {
        set(QStringLiteral("ShortMonthNames[%1]").arg(i + 1), s.ShortMonthNames[size_t(i)]);
        set(QStringLiteral("LongMonthNames[%1]").arg(i + 1), s.LongMonthNames[size_t(i)]);
    }
    // Seven day names, shifted by one in the same way as the month names.
    for (int i = 0; i < 7; ++i) {
        set(QStringLiteral("ShortDayNames[%1]").arg(i + 1), s.ShortDayNames[size_t(i)]);
        set(QStringLiteral("LongDayNames[%1]").arg(i + 1), s.LongDayNames[size_t(i)]);
    }
    return b;
}

// The Free Pascal wrappers, compiled when their case first runs.
class FpcBuilds {
public:
    // One instance per test process, so the build cache and the temporary directory are shared by
    // every case and outlive each test.
    static FpcBuilds &instance()
    {
        static FpcBuilds builds;
        return builds;
    }
    bool available() const { return !m_fpc.isEmpty() && m_dir.isValid(); }
    // Holds the compiler output of the most recent build; returning a cached binary leaves it
    // unchanged.
    QString log;
    QString binaryFor(const CorpusCase &c)
    {
        // The key keeps locales apart, e.g. "dates.tr_TR", because the settings block compiled
        // into each wrapper depends on the locale.
        QString key = c.name + u'.' + c.locale;
        auto it = m_binaries.find(key);
        if (it != m_binaries.end())
            return it->second;
        QString caseDir = m_dir.filePath(key);
        QDir().mkpath(caseDir);
        QString wrapper = caseDir + QStringLiteral("/wrap.pas");
        QFile w(wrapper);
        // Nothing is cached on this path, so a later call for the same case tries again.
        if (!w.open(QIODevice::WriteOnly))
            return {};
        // The corpus file is pulled in with {$I} and must itself define Main; the settings
        // assignments run before Main, so Main sees the script's format settings.
        w.write(QStringLiteral("program wrap;\n{$mode delphi}{$H+}{$codepage utf8}\nuses cwstring, SysUtils, DateUtils, Math;\n{$I %1}\nbegin\n%2  Main;\nend.\n")
                    .arg(c.path, settingsBlock(c.locale))
                    .toUtf8());
        w.close();
        // The compiler itself always runs under C, whatever the case's locale; -FE places the
        // executable in the case's own directory.
        RunResult r = run(m_fpc, {QStringLiteral("-O1"), QStringLiteral("-v0"), QStringLiteral("-FE") + caseDir, wrapper}, caseDir, QStringLiteral("C"));
        log = r.out + r.err;
        QString exe = caseDir + QStringLiteral("/wrap");
        // A failed build is cached as an empty string, so it is not retried for the same key.
        QString result = r.finished && r.exitCode == 0 && QFile::exists(exe) ? exe : QString();
        m_binaries[key] = result;
        return result;
    }

private:
    // fpc is looked up on PATH once; if it is not found, available() is false for the whole run.
    FpcBuilds() { m_fpc = QStandardPaths::findExecutable(QStringLiteral("fpc")); }
    QString m_fpc;
    QTemporaryDir m_dir;
    std::map<QString, QString> m_binaries;
};

class DateSysUtilsCorpusTest : public ::testing::TestWithParam<CorpusCase> {
};

TEST_P(DateSysUtilsCorpusTest, OutputMatchesReference)
{
    const CorpusCase &c = GetParam();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // pasrun gets a fresh working directory for each case, so files one case leaves behind cannot
    // reach another.
    RunResult ours = run(QStringLiteral(PASRUN), {c.path, QStringLiteral("--import"), QStringLiteral("dateutils,sysutils")}, work.path(), c.locale);
    // A timeout stops the test, while a wrong exit code is only an EXPECT, so the output is still
    // compared.
    ASSERT_TRUE(ours.finished) << "pasrun did not finish in time";
    EXPECT_EQ(ours.exitCode, c.exitCode) << ours.err.toStdString();

    FpcBuilds &fpc = FpcBuilds::instance();
    // Building goes through the first callback, which also hands back the compiler log; the second
    // runs the built wrapper in its own empty directory under the case's locale.
    corpussupport::ExpectReferenceOutput(
        ours, c.expectedFile, fpc.available(),
        [&](QString &log) {
            QString exe = fpc.binaryFor(c);
            log = fpc.log;
            return exe;
        },
        [&](const QString &exe) {
            QTemporaryDir refWork;
            return run(exe, {}, refWork.path(), c.locale);
        });
}

// Produces e.g. "dates_tr_TR" from the case name and locale, passed through
// corpussupport::TestName.
std::string caseName(const ::testing::TestParamInfo<CorpusCase> &info)
{
    return corpussupport::TestName(info.param.name + u'_' + info.param.locale);
}

// loadCases runs when the tests are registered, so the corpus directory is scanned once at
// start-up.
INSTANTIATE_TEST_SUITE_P(Corpus, DateSysUtilsCorpusTest, ::testing::ValuesIn(loadCases()), caseName);

} // namespace
