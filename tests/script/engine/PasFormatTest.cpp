// Number formats against Free Pascal's run-time library. format/number_formats.pas runs
// through pasrun --import sysutils under C.UTF-8 and tr_TR.UTF-8, and every line must be
// the table's: format/number_formats.<locale>.expected, which format/FormatTableGen.pas
// printed with fpc (the C table with fpc's default settings, the Turkish one with the
// separators and currency layout of the Turkish script settings). A line where the
// library is plainly wrong is replaced by the one in number_formats.<locale>.deviations.
// With fpc installed the generator is built and both tables must still be its output.

#include "PasFormat.h"
#include "PasRuntime.h"

#include "../CorpusRunSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using corpussupport::Lines;
using corpussupport::RunResult;

QString formatDir()
{
    return QDir(QStringLiteral(CORPUS_DIR "/../format")).absolutePath();
}

QProcessEnvironment localeEnvironment(const QString &locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString name = locale + QStringLiteral(".UTF-8");
    env.insert(QStringLiteral("LANG"), name);
    env.insert(QStringLiteral("LC_ALL"), name);
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? Lines(QString::fromUtf8(f.readAll())) : QStringList();
}

// The generator's arguments for a locale's script settings; none for the C locale,
// whose settings are the library's defaults.
QStringList generatorArguments(const QString &locale)
{
    if (locale == QLatin1String("C"))
        return {};
    const pas::FormatSettings s = pas::FormatSettingsOf(QLocale(locale));
    auto q = [](const std::u16string &v) { return QString::fromStdU16String(v); };
    return {QString(QChar(s.DecimalSeparator)), QString(QChar(s.ThousandSeparator)), q(s.CurrencyString),
            QString::number(s.CurrencyFormat), QString::number(s.NegCurrFormat), QString::number(s.CurrencyDecimals)};
}

class PasFormatTableTest : public ::testing::TestWithParam<QString> {
};

TEST_P(PasFormatTableTest, EveryLineIsTheTables)
{
    const QString locale = GetParam();
    QStringList expected = readLines(formatDir() + QStringLiteral("/number_formats.%1.expected").arg(locale));
    ASSERT_GT(expected.size(), 900) << "the table is missing";
    // the deviations: whole lines, by their number
    for (const QString &line : readLines(formatDir() + QStringLiteral("/number_formats.%1.deviations").arg(locale))) {
        if (line.startsWith(u'#') || line.isEmpty())
            continue;
        bool ok = false;
        const int number = line.section(u' ', 0, 0).toInt(&ok);
        ASSERT_TRUE(ok && number >= 1 && number <= expected.size()) << line.toStdString();
        ASSERT_EQ(expected[number - 1].section(u'=', 0, 0), line.section(u'=', 0, 0)) << "a deviation names another case";
        expected[number - 1] = line;
    }
    const RunResult ours = corpussupport::Run(QStringLiteral(PASRUN),
                                              {formatDir() + QStringLiteral("/number_formats.pas"), QStringLiteral("--import"),
                                               QStringLiteral("sysutils")},
                                              60000, {}, localeEnvironment(locale));
    ASSERT_TRUE(ours.finished);
    EXPECT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    const std::string differences = corpussupport::LineDifferences(Lines(ours.out), expected);
    EXPECT_TRUE(differences.empty()) << differences;
}

TEST_P(PasFormatTableTest, TableIsFreePascalsOutput)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty())
        GTEST_SKIP() << "fpc (Debian fp-compiler) is not installed; setup.sh installs it";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const RunResult build = corpussupport::Run(fpc, {QStringLiteral("-v0"), QStringLiteral("-FE") + work.path(),
                                                     formatDir() + QStringLiteral("/FormatTableGen.pas")},
                                               120000);
    ASSERT_TRUE(build.finished && build.exitCode == 0) << (build.out + build.err).toStdString();
    const QString locale = GetParam();
    const RunResult table = corpussupport::Run(work.filePath(QStringLiteral("FormatTableGen")), generatorArguments(locale), 60000,
                                               work.path(), localeEnvironment(QStringLiteral("C")));
    ASSERT_TRUE(table.finished);
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    const QStringList committed = readLines(formatDir() + QStringLiteral("/number_formats.%1.expected").arg(locale));
    const std::string differences = corpussupport::LineDifferences(committed, Lines(table.out));
    EXPECT_TRUE(differences.empty()) << "regenerate the table with FormatTableGen " << generatorArguments(locale).join(u' ').toStdString()
                                     << "\n" << differences;
}

INSTANTIATE_TEST_SUITE_P(Locales, PasFormatTableTest, ::testing::Values(QStringLiteral("C"), QStringLiteral("tr_TR")),
                         [](const ::testing::TestParamInfo<QString> &info) { return corpussupport::TestName(info.param); });

// The settings scripts format with: the library's own under the C locale, the locale's
// separators, currency and dates otherwise, a date format that keeps its year whole.
TEST(PasFormatSettingsTest, SettingsOfLocales)
{
    const pas::FormatSettings c = pas::FormatSettingsOf(QLocale::c());
    EXPECT_EQ(c.DecimalSeparator, u'.');
    EXPECT_EQ(c.ThousandSeparator, u',');
    EXPECT_EQ(c.CurrencyString, u"$");
    EXPECT_EQ(c.CurrencyFormat, 1);
    EXPECT_EQ(c.NegCurrFormat, 5);
    EXPECT_EQ(c.DateSeparator, u'-');
    EXPECT_NE(c.ShortDateFormat.find(u"yyyy"), std::u16string::npos);

    const pas::FormatSettings tr = pas::FormatSettingsOf(QLocale(QStringLiteral("tr_TR")));
    EXPECT_EQ(tr.DecimalSeparator, u',');
    EXPECT_EQ(tr.ThousandSeparator, u'.');
    EXPECT_EQ(tr.ListSeparator, u';');
    EXPECT_EQ(tr.DateSeparator, u'.');
    EXPECT_EQ(tr.ShortDateFormat, u"d.mm.yyyy");
    EXPECT_EQ(tr.LongTimeFormat, u"hh:nn:ss");
    EXPECT_EQ(tr.CurrencyDecimals, 2);
    // the lira sign has no place in the scripts' 8-bit strings: its ISO code stands for it
    EXPECT_EQ(tr.CurrencyString, u"TRY");

    // a two-digit year is widened, a separator the 8-bit strings cannot hold replaced
    const pas::FormatSettings us = pas::FormatSettingsOf(QLocale(QStringLiteral("en_US")));
    EXPECT_NE(us.ShortDateFormat.find(u"yyyy"), std::u16string::npos);
    const pas::FormatSettings fr = pas::FormatSettingsOf(QLocale(QStringLiteral("fr_FR")));
    EXPECT_NE(pas::wideCharToAnsi(fr.ThousandSeparator), '?');
    const pas::FormatSettings ar = pas::FormatSettingsOf(QLocale(QStringLiteral("ar_SA")));
    EXPECT_EQ(ar.DecimalSeparator, u'.');

    const pas::FormatSettings de = pas::FormatSettingsOf(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.DecimalSeparator, u',');
    EXPECT_EQ(de.CurrencyString, u"€");
    EXPECT_EQ(de.CurrencyFormat, 3);   // "1,00 €"
}

// A date written by DateToStr reads back through StrToDate under every locale, and a
// number through StrToFloat: each locale's settings write what they read.
TEST(PasFormatSettingsTest, DatesAndNumbersReadBackUnderEveryLocale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile script(dir.filePath(QStringLiteral("readback.pas")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("procedure Main;\n"
                 "var d: Double; i: Integer;\n"
                 "begin\n"
                 "  for i := 0 to 4 do begin\n"
                 "    case i of 0: d := EncodeDate(1900, 1, 1); 1: d := EncodeDate(2026, 12, 13); 2: d := EncodeDate(2100, 7, 4);\n"
                 "      3: d := EncodeDate(1753, 3, 9); else d := EncodeDate(2000, 2, 29); end;\n"
                 "    WriteLn(StrToDate(DateToStr(d)) = d, ' ', DateToStr(d));\n"
                 "  end;\n"
                 "  d := -1234567.125;\n"
                 "  WriteLn(StrToFloat(FloatToStr(d)) = d, ' ', FloatToStr(d));\n"
                 "end;\n");
    script.close();
    for (const char *locale : {"C", "tr_TR", "en_US", "de_DE", "fr_FR", "ja_JP", "ar_SA", "fa_IR"}) {
        SCOPED_TRACE(locale);
        const RunResult r = corpussupport::Run(QStringLiteral(PASRUN), {script.fileName(), QStringLiteral("--import"), QStringLiteral("dateutils,sysutils")},
                                               60000, {}, localeEnvironment(QString::fromLatin1(locale)));
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 6);
        for (const QString &line : lines)
            EXPECT_TRUE(line.startsWith(QLatin1String("TRUE "))) << line.toStdString();
    }
}

// Currency literals are taken as written and rounded half to even at the fourth decimal;
// the type's extremes are exact; what does not fit is refused.
TEST(PasFormatSettingsTest, CurrencyFromDecimalText)
{
    struct Case {
        const char *text;
        bool ok;
        int64_t value;
    } const cases[] = {
        {"1.00005", true, 10000},        {"1.00015", true, 10002},         {"-1.00005", true, -10000},
        {"1.000050001", true, 10001},    {"0.00005", true, 0},             {"12.5", true, 125000},
        {"922337203685477.5807", true, INT64_MAX},                         {"-922337203685477.5808", true, INT64_MIN},
        {"922337203685477.5808", false, 0},                                {"1e3", true, 10000000},
        {"2.5e-4", true, 2},             {"3.5e-4", true, 4},              {"1e15", false, 0},
        {"abc", false, 0},               {"", false, 0},
    };
    for (const Case &c : cases) {
        int64_t v = 0;
        const bool ok = pas::CurrencyFromDecimal(c.text, v);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
}

// Long 8-bit texts are ordered a piece at a time: the answers are those of the whole wide
// texts under the process's locale (run it under a Turkish and a Czech one too: "ch" is one
// letter there and must not be cut at a piece's end), with differences just before, at and
// after a piece's end and in letters whose case the locale maps its own way.
TEST(PasLocaleOrderTest, LongTextsOrderAsTheirWideForms)
{
    const std::string turkishI = pas::wideToAnsi(std::u16string(u"\u0131")), dottedI = pas::wideToAnsi(std::u16string(u"\u0130"));
    const std::pair<std::string, std::string> tails[] = {
        {"a", "B"}, {turkishI, "I"}, {"i", dottedI}, {"a", "A"}, {"", "x"}, {"", ""}, {"ch", "ci"}, {turkishI + "b", "ia"},
        {"e\xe9", "\xe9" "e"}, {"a-b", "ab"},
    };
    for (size_t length : {size_t(0), size_t(10), size_t(65535), size_t(65536), size_t(65600), size_t(131075)}) {
        const std::string shared(length, 'x');
        for (const auto &[ta, tb] : tails) {
            for (const auto &[a, b] : {std::pair{shared + ta, shared + tb}, std::pair{ta + shared, tb + shared},
                                       std::pair{shared + ta + shared, shared + tb + shared + "a"}}) {
                SCOPED_TRACE(testing::Message() << length << " " << ta << " " << tb);
                EXPECT_EQ(pas::LocaleCompareAnsi(a, b, false), pas::LocaleCompareStr(pas::ansiToWide(a), pas::ansiToWide(b)));
                EXPECT_EQ(pas::LocaleCompareAnsi(b, a, false), pas::LocaleCompareStr(pas::ansiToWide(b), pas::ansiToWide(a)));
                EXPECT_EQ(pas::LocaleCompareAnsi(a, b, true), pas::LocaleCompareText(pas::ansiToWide(a), pas::ansiToWide(b)));
                EXPECT_EQ(pas::LocaleCompareAnsi(b, a, true), pas::LocaleCompareText(pas::ansiToWide(b), pas::ansiToWide(a)));
            }
        }
    }
}

} // namespace
