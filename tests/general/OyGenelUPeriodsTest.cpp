/*
 * Checks TOyGenelCmp's period labels, range overlaps, identity-number checks, formula evaluation
 * and small helpers against fixed cases. Each fixture test builds a fresh component inside its own
 * temporary program folder. The message hook collects information texts into a list, and the
 * format locale is pinned to Turkish, so labels, decimal commas and warnings can be compared as
 * plain text. Table-driven tests loop over constant case arrays and tag each failure with the
 * case's description. Translation cases load a language file through TFileSearch to show that
 * labels and warnings follow the loaded words.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "ConvertErrors.h"
#include "FileSearch.h"
#include "FileTestSupport.h"
#include "HelperOyDateTime.h"
#include "HelperOyStr.h"
#include "HelperOyUtils.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Day turns a calendar date into the day serial the component takes; At adds the time of day as a
// fraction of that day, which is why KesisenSureExt results times 24*60 give minutes below.
double Day(int y, int m, int d) { return DaySerial::FromDate(QDate(y, m, d)); }
double At(int y, int m, int d, int h, int n) { return DaySerial::FromDateTime(QDateTime(QDate(y, m, d), QTime(h, n))); }

// Each test has its program folder in a temporary folder, the message hook recording
// what would have been shown, and a locale it chooses.
class PeriodsTest : public ::testing::Test
{
protected:
    // The program folder is pointed into m_dir before the component is created, so each test gets
    // its own folder, which goes away with the temporary directory.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
        genel = std::make_unique<TOyGenelCmp>();
        // The hook sets accept to true and records only information-kind texts, so tests can count
        // the warnings that would have been shown; other kinds are accepted but not recorded.
        genel->SetOnMessageHook([this](bool &accept, TMesajHookType kind, const QString &text, int &) {
            accept = true;
            if (kind == mhtMesajBilgi)
                messages << text;
        });
        // Turkish is the default for every fixture test: day labels come out as dd.MM.yyyy, and
        // formulas read the comma as a decimal separator.
        UseLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    // Resetting keeps a locale chosen here from leaking into later tests in the same process.
    void TearDown() override { TStr::ResetFormatLocale(); }

    static void UseLocale(const QLocale &locale) { TStr::SetFormatLocale(locale); }

    // Declared before genel, so it is destroyed after the component that was pointed into it.
    QTemporaryDir m_dir;
    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
};

// --- period labels --------------------------------------------------------------------

struct PeriodCase
{
    const char *what;
    // kind picks the period, as the cases show: 0 day, 1 week, 2 month, 3 quarter, 4 half year, 5
    // year.
    int kind;
    QDate date;
    const char16_t *label;
    QDate periodEnd;
};

// A week label takes its year and month from the Thursday of the ISO week (Monday to Sunday) and
// the ISO week number, while the period end is the first Saturday on or after the date. For
// example, 2024-12-30 is a Monday whose Thursday is 2025-01-02, giving 2025-01-1.Hafta, and it
// ends on Saturday 2025-01-04. Sunday 2024-01-21 stays in ISO week 3 but ends on the 27th.
const PeriodCase kPeriodCases[] = {
    {"a day in the Turkish short date format", 0, QDate(2024, 1, 17), u"17.01.2024", QDate(2024, 1, 17)},
    {"a week: ISO week 3, closed on Saturday", 1, QDate(2024, 1, 17), u"2024-01-3.Hafta", QDate(2024, 1, 20)},
    {"a Sunday belongs to the week before it", 1, QDate(2024, 1, 21), u"2024-01-3.Hafta", QDate(2024, 1, 27)},
    {"a Saturday closes its own week", 1, QDate(2024, 1, 20), u"2024-01-3.Hafta", QDate(2024, 1, 20)},
    {"a week whose Thursday is in the next year", 1, QDate(2024, 12, 30), u"2025-01-1.Hafta", QDate(2025, 1, 4)},
    {"a week whose Thursday is in the month before", 1, QDate(2024, 3, 1), u"2024-02-9.Hafta", QDate(2024, 3, 2)},
    {"a month ends on its last day", 2, QDate(2024, 2, 10), u"2024-02", QDate(2024, 2, 29)},
    {"the first quarter", 3, QDate(2024, 2, 10), u"2024 - 1.Dönem", QDate(2024, 3, 31)},
    {"the second quarter", 3, QDate(2024, 5, 1), u"2024 - 2.Dönem", QDate(2024, 6, 30)},
    {"the third quarter", 3, QDate(2024, 9, 30), u"2024 - 3.Dönem", QDate(2024, 9, 30)},
    {"the last quarter", 3, QDate(2024, 10, 1), u"2024 - 4.Dönem", QDate(2024, 12, 31)},
    {"the first half", 4, QDate(2024, 6, 30), u"2024 - 1.Dönem", QDate(2024, 6, 30)},
    {"the second half", 4, QDate(2024, 7, 1), u"2024 - 2.Dönem", QDate(2024, 12, 31)},
    {"a year", 5, QDate(2024, 3, 3), u"2024", QDate(2024, 12, 31)},
};

TEST_F(PeriodsTest, AnalizGunBulLabelsThePeriodAndFindsItsEnd)
{
    for (const PeriodCase &c : kPeriodCases) {
        double periodEnd = -1;
        EXPECT_EQ(genel->AnalizGunBul(c.kind, DaySerial::FromDate(c.date), periodEnd), QString::fromUtf16(c.label))
            << c.what;
        EXPECT_EQ(DaySerial::ToDate(periodEnd), c.periodEnd) << c.what;
    }
}

TEST_F(PeriodsTest, AnalizGunBulAnswersNothingForNoDateOrAnotherKind)
{
    // 123 shows that a date of zero or below leaves the end argument untouched, not only that the
    // label is empty.
    double periodEnd = 123;
    EXPECT_EQ(genel->AnalizGunBul(2, 0, periodEnd), QString());
    EXPECT_EQ(genel->AnalizGunBul(2, -5, periodEnd), QString());
    EXPECT_EQ(periodEnd, 123);
    EXPECT_EQ(genel->AnalizGunBul(6, Day(2024, 1, 1), periodEnd), QString());
    EXPECT_EQ(genel->AnalizGunBul(-1, Day(2024, 1, 1), periodEnd), QString());
}

TEST_F(PeriodsTest, AnalizGunBulTranslatesItsWords)
{
    // The language file has a first line followed by word=translation pairs; only the listed words
    // change, while years, month digits and week numbers stay as they are.
    const QString file = m_dir.filePath(QStringLiteral("english.lng"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, QStringLiteral("header\r\nHafta=Week\r\nDönem=Period\r\nOcak=January\r\n").toUtf8()));
    TFileSearch search;
    search.SetFilename(file);
    genel->SetFileSearch(&search);
    EXPECT_EQ(genel->AnalizGunBul(1, Day(2024, 1, 17)), QStringLiteral("2024-01-3.Week"));
    EXPECT_EQ(genel->AnalizGunBul(4, Day(2024, 1, 17)), QStringLiteral("2024 - 1.Period"));
    // The week code's month name goes through the same file, so Ocak becomes January, while the
    // week keeps its two digits from the code.
    EXPECT_EQ(genel->AnalizGunBulDB(QStringLiteral("1202403" "01")), QStringLiteral("2024-January-03.Week"));
}

struct CodeCase
{
    const char *what;
    const char *code;
    const char16_t *label;
};

// A code starts with the kind digit and the four-digit year, followed by what the kind needs: a
// month and day for 0, a week and month for 1 (1202403 01 is week 03 of Ocak), a month for 2, a
// quarter digit 1 to 4 for 3, a half digit 1 or 2 for 4, and nothing for 5. Out-of-range or
// impossible parts give an empty label, while a day that is no number is read as 1.
const CodeCase kCodeCases[] = {
    {"a day with its long day name", "020240117", u"17.01.2024 Çarşamba"},
    {"a day that is no number counts as the first", "0202401xx", u"01.01.2024 Pazartesi"},
    {"a week with the month's name", "1202403" "01", u"2024-Ocak-03.Hafta"},
    {"a month", "2202412", u"2024-Aralık"},
    {"a quarter", "320243", u"2024 - 3.Dönem"},
    {"a quarter digit out of range", "320245", u""},
    {"a half", "420242", u"2024 - 2.Dönem"},
    {"a half digit out of range", "420243", u""},
    {"a year", "52024", u"2024"},
    {"an empty code", "", u""},
    {"another kind", "92024", u""},
    {"a month above 12", "2202413", u""},
    {"month zero in a week code", "1202403" "00", u""},
    {"an impossible day", "020240231", u""},
};

TEST_F(PeriodsTest, AnalizGunBulDBLabelsTheDatabasesCodes)
{
    for (const CodeCase &c : kCodeCases)
        EXPECT_EQ(genel->AnalizGunBulDB(QString::fromLatin1(c.code)), QString::fromUtf16(c.label)) << c.what;
}

TEST_F(PeriodsTest, AnalizGunBulDBRejectsCodesWithoutNumbers)
{
    const struct
    {
        const char *what;
        const char *code;
    } cases[] = {
        {"a month that is no number", "2202x"},
        {"a week code without its month", "1202403"},
        {"letters as the year of a day", "0abcd0101"},
        {"letters as the year of a month", "2ABCD01"},
        {"letters as the year of a week", "1ABCD0301"},
        {"letters as the year of a quarter", "3ABCD1"},
        {"letters as the year of a half", "4ABCD1"},
        {"letters as the year of a year", "5ABCD"},
        {"a letter O for a zero", "52O24"},
        {"a three-digit year", "5202"},
        {"a signed year", "5+202"},
        {"a blank in the year", "5 2024"},
        {"a week that is no number", "12024x301"},
    };
    // Unlike out-of-range values, a year, month or week that is not plainly a number throws
    // ConvertError, and so does a week code without its month. The year must be exactly four
    // digits, with no sign, blank or letter.
    for (const auto &c : cases)
        EXPECT_THROW(genel->AnalizGunBulDB(QString::fromLatin1(c.code)), platform::ConvertError) << c.what;
}

// --- overlaps -------------------------------------------------------------------------

struct OverlapCase
{
    const char *what;
    double s1, e1, s2, e2;
    int minutes;
};

TEST(KesisenSure, OverlapInWholeMinutes)
{
    const OverlapCase cases[] = {
        {"the second starts inside and ends after", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 12, 0),
         At(2024, 1, 1, 10, 30), At(2024, 1, 1, 14, 0), 90},
        {"ranges that only touch", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 12, 0), At(2024, 1, 1, 12, 0),
         At(2024, 1, 1, 14, 0), 0},
        {"the second inside the first", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 12, 0), At(2024, 1, 1, 9, 15),
         At(2024, 1, 1, 10, 0), 45},
        {"the second starts first and ends inside", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 12, 0),
         At(2024, 1, 1, 8, 0), At(2024, 1, 1, 9, 30), 30},
        {"the second covers the first", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 10, 0), At(2024, 1, 1, 8, 0),
         At(2024, 1, 1, 11, 0), 60},
        {"equal ranges", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 10, 0), At(2024, 1, 1, 9, 0), At(2024, 1, 1, 10, 0),
         60},
        {"apart", At(2024, 1, 1, 9, 0), At(2024, 1, 1, 10, 0), At(2024, 1, 1, 11, 0), At(2024, 1, 1, 12, 0), 0},
        {"across midnight", At(2024, 1, 1, 22, 0), At(2024, 1, 2, 2, 0), At(2024, 1, 2, 1, 0), At(2024, 1, 2, 5, 0),
         60},
    };
    // Both variants see the same ranges: Int answers whole minutes, and Ext a day fraction. For
    // example, 9:00–12:00 against 10:30–14:00 share 10:30–12:00, which is 90 minutes or 0.0625
    // days.
    for (const OverlapCase &c : cases) {
        EXPECT_EQ(TOyGenelCmp::KesisenSureInt(c.s1, c.e1, c.s2, c.e2), c.minutes) << c.what;
        EXPECT_NEAR(TOyGenelCmp::KesisenSureExt(c.s1, c.e1, c.s2, c.e2) * 24 * 60, c.minutes, 1e-6) << c.what;
    }
    // Ext also works on bare serials: 1..10 and 4..20 share 4..10, six days, and ranges that do
    // not meet give 0 rather than a negative length.
    EXPECT_DOUBLE_EQ(TOyGenelCmp::KesisenSureExt(1, 10, 4, 20), 6);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::KesisenSureExt(1, 10, 11, 20), 0);
}

// --- identity numbers -------------------------------------------------------------------

struct IdCase
{
    const char *what;
    const char16_t *number;
    bool valid;
};

// Valid numbers are built by the rule: 10th = (7 * odd - even) mod 10, 11th = sum mod 10.
const IdCase kIdCases[] = {
    {"a valid number", u"10000000146", true},
    {"a valid number that starts with 0", u"00000000550", true},
    {"a negative difference that is a multiple of 10", u"01090000000", true},
    {"a negative difference is no positive remainder", u"09000000010", false},
    {"a wrong tenth digit", u"10000000156", false},
    {"a wrong eleventh digit", u"10000000147", false},
    {"ten characters", u"1000000014", false},
    {"twelve characters", u"100000001460", false},
    {"ten digits and a letter", u"1000000014a", false},
    {"a sign in front", u"-0000000146", false},
    {"a blank in front", u" 0000000146", false},
    {"a decimal point", u"1000000.146", false},
    {"Arabic-Indic digits", u"١٠٠٠٠٠٠٠١٤٦", false},
    {"empty", u"", false},
};

TEST(CheckTCNo, ChecksLengthDigitsAndCheckDigits)
{
    // Take 10000000146: the odd places of the first nine digits sum to 2 and the even places to 0,
    // so 7*2-0 = 14 gives the tenth digit 4, and the first ten digits sum to 6, the eleventh. In
    // 09000000010 the difference 0-9 leaves -9, so the tenth digit 1 fails, while the -10 of
    // 01090000000 leaves 0. Only eleven ASCII digits pass.
    for (const IdCase &c : kIdCases)
        EXPECT_EQ(TOyGenelCmp::CheckTCNoA(QString::fromUtf16(c.number)), c.valid) << c.what;
}

TEST_F(PeriodsTest, CheckTCNoBWarnsOnlyAboutInvalidNumbersUnderTurkish)
{
    QLineEdit edit;
    genel->CheckTCNoB(QStringLiteral("10000000146"), &edit);
    // A blank entry counts as nothing entered, not as an invalid number, so it raises no warning.
    genel->CheckTCNoB(QStringLiteral("   "), &edit);
    EXPECT_TRUE(messages.isEmpty());
    genel->CheckTCNoB(QStringLiteral("10000000147"), &edit);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0),
              QStringLiteral("Girilen TC No geçerli değildir.\r\n(Bu kontrol internet üzerinde yapılmamıştır.)"));

    const QString file = m_dir.filePath(QStringLiteral("english.lng"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, QByteArray("header\r\nBilgi=Information\r\n")));
    TFileSearch search;
    search.SetFilename(file);
    genel->SetFileSearch(&search);
    genel->CheckTCNoB(QStringLiteral("10000000147"), &edit);
    // With a language file loaded, the same invalid number adds no further message; the warning
    // only appears under untranslated Turkish.
    EXPECT_EQ(messages.size(), 1);
}

// --- formulas --------------------------------------------------------------------------

struct FormulaCase
{
    const char *what;
    const char16_t *formula;
    double expected;
};

TEST_F(PeriodsTest, ExecuteMathScriptUnderTurkishReadsDecimalCommas)
{
    const FormulaCase cases[] = {
        {"a plain number", u"12", 12},
        {"a plain number with a decimal comma", u"12,5", 12.5},
        {"division in parentheses", u"(1+2)/4", 0.75},
        {"a decimal comma in a formula", u"1,5*2", 3},
        {"a decimal point reads too", u"1.5*2", 3},
        {"arguments separated after a blank", u"Power(2, 3)", 8},
        {"a decimal argument and a separator", u"Power(2,5, 2)", 6.25},
    };
    // Under Turkish the comma is the decimal separator, so arguments must be parted by a comma and
    // a blank: Power(2,5, 2) is 2.5 squared, 6.25. Each result is checked both as returned and in
    // MathScriptDeger.
    for (const FormulaCase &c : cases) {
        EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QString::fromUtf16(c.formula), -1), c.expected) << c.what;
        EXPECT_DOUBLE_EQ(double(genel->MathScriptDeger), c.expected) << c.what;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PeriodsTest, ExecuteMathScriptUnderCReadsCommasAsSeparators)
{
    UseLocale(QLocale::c());
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("12.5"), -1), 12.5);
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("Power(2,3)"), -1), 8);
    // Under C the comma parts arguments, so Sqrt(2,25) gets two arguments and 1,5 is no number.
    // Both return the default -1 and each adds one input-error message.
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("Sqrt(2,25)"), -1), -1);
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("1,5"), -1), -1);
    EXPECT_EQ(messages, QStringList({QStringLiteral("Hatalı işlem girişi."), QStringLiteral("Hatalı işlem girişi.")}));
}

TEST_F(PeriodsTest, ExecuteMathScriptAnswersTheDefaultOnErrors)
{
    // A formula that does not parse returns the default 7 and shows one input-error message.
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("2+"), 7), 7);
    EXPECT_EQ(messages, QStringList(QStringLiteral("Hatalı işlem girişi.")));
    messages.clear();
    // Errors while computing leave the default, without a message.
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("1/0"), 7), 7);
    EXPECT_DOUBLE_EQ(double(genel->MathScriptDeger), 7);
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("Sqrt(0-1)"), 8), 8);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PeriodsTest, ExecuteMathScriptTellsCallersThatAskWhatWentWrong)
{
    QString error = QStringLiteral("stale");
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("(1+2)/4"), 7, &error), 0.75);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("2+"), 7, &error), 7);
    // When an error argument is given, the parse error text goes there instead of to the hook, as
    // the empty message list at the end confirms.
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_DOUBLE_EQ(genel->ExecuteMathScript(QStringLiteral("1/0"), 7, &error), 7);
    EXPECT_TRUE(error.contains(QStringLiteral("division")));
    EXPECT_TRUE(messages.isEmpty());
}

// --- small helpers ----------------------------------------------------------------------

TEST(OyFrac, AnswersTheNudgedDigitsAfterThePoint)
{
    struct Case
    {
        const char *what;
        double value;
        double fraction;
    } const cases[] = {
        {"0.3 carries the nudge", 0.3, 0.3000000001},
        {"a negative value gives a positive fraction", -1.5, 0.5000000001},
        {"a whole number gives the nudge alone", 2, 1e-10},
        {"a large value keeps its decimal digits", 12345678.3, 0.3},
        {"no digits after the point beyond 1e15", 1e20, 0},
    };
    // A whole value gives the 1e-10 nudge alone, and -1.5 gives 0.5000000001. For 12345678.3 the
    // test expects 0.3 within 1e-12, and 1e20 has no decimal digits left, so its result is 0.
    for (const auto &c : cases)
        EXPECT_NEAR(TOyGenelCmp::OyFrac(c.value), c.fraction, 1e-12) << c.what;
}

TEST(OyMin, ZeroDoesNotCountWhenAsked)
{
    struct Case
    {
        double a, b;
        bool zeroCnt;
        double expected;
    } const cases[] = {
        {0, 5, true, 5}, {0, 5, false, 0}, {5, 0, true, 5}, {3, 5, true, 3}, {5, 3, false, 3}, {0, 0, true, 0},
        {-2, 0, true, 0},
    };
    // With zeroCnt true, a zero gives way: (0,5) and (5,0) give 5, while (0,0) and (-2,0) give 0.
    // With zeroCnt false the plain minimum holds, so (0,5) gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::OyMin(c.a, c.b, c.zeroCnt), c.expected) << c.a << " " << c.b << " " << c.zeroCnt;
}

TEST(OyMax, TheLargerOrTheCommonValue)
{
    struct Case
    {
        double a, b, expected;
    } const cases[] = {{3, 5, 5}, {5, 3, 5}, {2.5, 2.5, 2.5}, {-4, -1, -1}, {0, -0.5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::OyMax(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(SmallHelpers, OyInOyIfThenVAndAdSoyadAyir)
{
    EXPECT_TRUE(TOyGenelCmp::OyIn(QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}));
    // OyIn compares case-sensitively, so B is not in {a, b}.
    EXPECT_FALSE(TOyGenelCmp::OyIn(QStringLiteral("B"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(TOyGenelCmp::OyIn(QString(), {}));
    EXPECT_EQ(TOyGenelCmp::OyIfThenV(true, 1, QStringLiteral("x")), QVariant(1));
    EXPECT_EQ(TOyGenelCmp::OyIfThenV(false, 1, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    // AdSoyadAyir splits at the last blank: part 1 is every word before it and part 2 is the last
    // word. A single word has no part 1, and part 0 answers empty.
    EXPECT_EQ(TOyGenelCmp::AdSoyadAyir(QStringLiteral("Ali Veli Can"), 1), QStringLiteral("Ali Veli"));
    EXPECT_EQ(TOyGenelCmp::AdSoyadAyir(QStringLiteral("Ali Veli Can"), 2), QStringLiteral("Can"));
    EXPECT_EQ(TOyGenelCmp::AdSoyadAyir(QStringLiteral("Ali"), 1), QString());
    EXPECT_EQ(TOyGenelCmp::AdSoyadAyir(QStringLiteral("Ali"), 0), QString());
}

} // namespace
