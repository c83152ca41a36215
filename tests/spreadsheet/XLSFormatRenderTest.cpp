/*
 * Checks how cell values are rendered through number format codes: general numbers, digit and
 * scientific patterns, literals and sections, percent, spacing and fill codes, accounting and
 * currency, text sections, fractions, dates and times, and the day-count conversions. Values go
 * through FormatFloatText, FormatNumberValue, FormatTextValue, FractionText and
 * FormatDateTimeValue with default TRegionalSettings unless German() swaps the separators.
 * GeneralNumberText is also checked against a printf-based reference over tens of thousands of
 * values, and TFormatCodeCache and a threaded test check that remembered codes give the same
 * answers as fresh ones.
 */
#include "SheetModelTestSupport.h"
#include "XLSFormatRender.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// One row of a parameterized test: a format code, a value, and the text it must produce.
struct Case
{
    QString format;
    double value;
    QString text;
};

// Lets gtest name a failing case by its format and value instead of raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.format.toStdString() << " of " << c.value;
}

// Comma as decimal point, dot as thousands and date separator, day-first short dates; the expected
// texts elsewhere show the default settings use a dot point and comma thousands.
TRegionalSettings German()
{
    TRegionalSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    return s;
}

// Up to fifteen significant digits with trailing zeros dropped: 0.1 + 0.2 gives 0.3 and 1/3
// fifteen threes; from 0.00001 down and from 1e15 up the text turns to E notation with no plus
// sign and no padded exponent.
TEST(GeneralNumberText, ShortestFormUpToFifteenDigits)
{
    const TRegionalSettings s;
    const struct
    {
        double value;
        QString text;
    } cases[] = {
        {0, QStringLiteral("0")},
        {1.5, QStringLiteral("1.5")},
        {-0.001, QStringLiteral("-0.001")},
        {0.1 + 0.2, QStringLiteral("0.3")},
        {1.0 / 3, QStringLiteral("0.333333333333333")},
        {2.0 / 3, QStringLiteral("0.666666666666667")},
        {0.0001, QStringLiteral("0.0001")},
        {0.00001, QStringLiteral("1E-5")},
        {123456789012345, QStringLiteral("123456789012345")},
        {1e15, QStringLiteral("1E15")},
        {1234567890123456789.0, QStringLiteral("1.23456789012346E18")},
        {-2.5e-7, QStringLiteral("-2.5E-7")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeneralNumberText(c.value, s), c.text) << c.value;
    // German() changes only the decimal point here; the general form puts in no thousands
    // separator.
    EXPECT_EQ(GeneralNumberText(1234.5, German()), QStringLiteral("1234,5"));
}

class FormatFloatTextTest : public testing::TestWithParam<Case>
{
};

TEST_P(FormatFloatTextTest, Renders)
{
    const Case &c = GetParam();
    EXPECT_EQ(FormatFloatText(c.format, c.value, TRegionalSettings()), c.text);
}

// Rounding goes half away from zero, so 2.5 gives 3 and -2.5 gives -3; # places drop leading
// zeros, so #.## of 0 is empty, while 0 places pad, and the minus goes before everything, even a
// literal dash.
INSTANTIATE_TEST_SUITE_P(
    Digits, FormatFloatTextTest,
    testing::Values(Case{u"0"_s, 1234.4, u"1234"_s}, Case{u"0"_s, 2.5, u"3"_s}, // halves away from zero
                    Case{u"0"_s, -2.5, u"-3"_s}, Case{u"0.00"_s, 1.005, u"1.01"_s},
                    Case{u"0.00"_s, 0.125, u"0.13"_s}, Case{u"0.00"_s, -0.001, u"0.00"_s}, // no minus for zero
                    Case{u"#,##0.00"_s, 1234567.891, u"1,234,567.89"_s}, Case{u"#,##0"_s, -1234, u"-1,234"_s},
                    Case{u"#,##0"_s, 0, u"0"_s}, Case{u"0.##"_s, 5, u"5"_s}, Case{u"0.##"_s, 5.1, u"5.1"_s},
                    Case{u"#.##"_s, 0.5, u".5"_s}, Case{u"#.##"_s, 0, u""_s}, Case{u".00"_s, 12.5, u"12.50"_s},
                    Case{u"00.00"_s, 1.5, u"01.50"_s}, Case{u"000-0000"_s, 1235, u"000-1235"_s},
                    Case{u"000-0000"_s, -1, u"-000-0001"_s}, Case{u"0"_s, 1e20, u"100000000000000000000"_s}));

// The zeros after E give the exponent's digit count, and E- shows a sign only for a negative
// exponent; with ##0 before the point the exponent is a multiple of three, so 12345 shows 12.3E+3
// and 0.25 shows 250.0E-3, and 9.999 rounds up into 1.00E+01.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FormatFloatTextTest,
    testing::Values(Case{u"0.00E+00"_s, 1234.5, u"1.23E+03"_s}, Case{u"0.00E+00"_s, 0.000123, u"1.23E-04"_s},
                    Case{u"0.00E+00"_s, 9.999, u"1.00E+01"_s}, Case{u"0.00E+00"_s, 0, u"0.00E+00"_s},
                    Case{u"0.00E+00"_s, -1234.5, u"-1.23E+03"_s}, Case{u"0.0E-0"_s, 12345, u"1.2E4"_s},
                    Case{u"##0.0E+0"_s, 1234.5, u"1.2E+3"_s}, Case{u"##0.0E+0"_s, 12345, u"12.3E+3"_s},
                    Case{u"##0.0E+0"_s, 0.25, u"250.0E-3"_s}, Case{u"00.0E+0"_s, 1234, u"12.3E+2"_s}));

// Double quotes, single quotes and a backslash all mark literals; a one-section format puts the
// minus before even a literal, a second section shows negatives without one, a third takes zero,
// and here an empty section falls back to the first, unlike FormatNumberValue with "0;" at the end
// of this file.
INSTANTIATE_TEST_SUITE_P(
    LiteralsAndSections, FormatFloatTextTest,
    testing::Values(Case{u"\"$\"#,##0.00"_s, -5, u"-$5.00"_s}, Case{u"0 \"kg\""_s, 12, u"12 kg"_s},
                    Case{u"'x'0"_s, 3, u"x3"_s}, Case{u"\\#0"_s, 3, u"#3"_s}, Case{u"\"Yes\""_s, -1, u"-Yes"_s},
                    Case{u"0;(0)"_s, -5, u"(5)"_s}, Case{u"0;-0;\"zero\""_s, 0, u"zero"_s},
                    Case{u"0;-0;\"zero\""_s, -5, u"-5"_s}, Case{u"0;;"_s, -5, u"-5"_s})); // an empty section falls back

// German separators swap both the thousands and decimal marks; an empty format renders the general
// form, 0,5.
TEST(FormatFloatText, RegionalSeparators)
{
    EXPECT_EQ(FormatFloatText(QStringLiteral("#,##0.00"), 1234.5, German()), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatFloatText(QString(), 0.5, German()), QStringLiteral("0,5"));
}

// The ? count bounds the denominator's digits, and a digit pattern such as "8" fixes the
// denominator: 0.3 × 8 = 2.4 gives 2/8; a fraction rounding to nothing is empty while 0.99 rounds
// up to 1/1; "x?" answers as "?" would, but "x" alone throws invalid_argument.
TEST(FractionText, NearestFraction)
{
    const struct
    {
        QString pattern;
        double value;
        QString text;
    } cases[] = {
        {u"?"_s, 0.25, u"1/4"_s},    {u"?"_s, 0.5, u"1/2"_s},        {u"??"_s, 0.5678, u"46/81"_s},
        {u"???"_s, 0.1234, u"106/859"_s}, {u"8"_s, 0.3, u"2/8"_s},     {u"?"_s, 0.01, u""_s},
        {u"?"_s, 0.99, u"1/1"_s},     {u"x?"_s, 0.3, u"2/7"_s},      {u"?"_s, 0, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FractionText(c.pattern, c.value), c.text) << c.pattern.toStdString() << " " << c.value;
    EXPECT_THROW(FractionText(u"x"_s, 0.5), std::invalid_argument);
}

class FormatNumberValueTest : public testing::TestWithParam<Case>
{
};

TEST_P(FormatNumberValueTest, Renders)
{
    const Case &c = GetParam();
    EXPECT_EQ(FormatNumberValue(c.value, c.format, TRegionalSettings()), c.text);
}

// Percent multiplies by 100 before rounding, so 0.001 under 0.00% is 0.10%, and -0.001 under 0%
// rounds to zero and loses its minus; a second section adds no minus, so [Red] without a dash
// shows 5.00 for -5.
INSTANTIATE_TEST_SUITE_P(
    PercentAndSigns, FormatNumberValueTest,
    testing::Values(Case{u"0%"_s, 0.25, u"25%"_s}, Case{u"0.00%"_s, 0.001, u"0.10%"_s},
                    Case{u"0%"_s, -0.001, u"0%"_s}, Case{u"0.0%;-0.0%"_s, -0.5, u"-50.0%"_s},
                    Case{u"0\"%\""_s, 5, u"5%"_s}, // a quoted percent sign does not scale
                    Case{u"0;(0)"_s, -5, u"(5)"_s}, Case{u"0"_s, -5, u"-5"_s},
                    Case{u"(0)"_s, -5, u"(5)"_s}, // parentheses alone show the sign
                    Case{u"0;-0"_s, -5, u"-5"_s}, // a negative section shows its own sign only
                    Case{u"#,##0.00;[Red]#,##0.00"_s, -5, u"5.00"_s},
                    Case{u"#,##0.00;[Red]-#,##0.00"_s, -5, u"-5.00"_s}, Case{u"0;-0;\"nil\""_s, 0, u"nil"_s}));

// With two sections zero takes the first, ";;;" hides every number, General inside a section
// renders the general form, and colour and condition brackets print nothing.
INSTANTIATE_TEST_SUITE_P(
    TextSectionsAndGeneral, FormatNumberValueTest,
    testing::Values(Case{u"\"Yes\";\"No\""_s, 1, u"Yes"_s}, Case{u"\"Yes\";\"No\""_s, -1, u"No"_s},
                    Case{u"\"Yes\";\"No\""_s, 0, u"Yes"_s}, Case{u";;;"_s, 5, u""_s}, Case{u";;;"_s, -5, u""_s},
                    Case{u";;;"_s, 0, u""_s}, Case{u"General;[Red]-General"_s, -1.5, u"-1.5"_s},
                    Case{u"General;[Red]-General"_s, 1.5, u"1.5"_s}, Case{u"General\" kg\""_s, -2, u"-2 kg"_s},
                    Case{u"[Red]0.00"_s, 1.5, u"1.50"_s}, Case{u"[Blue][>100]0"_s, 7, u"7"_s},
                    Case{u"[Red"_s, 1.5, u"[Red"_s})); // no closing bracket: shown as it stands

// An underscore leaves one blank for the character after it and a star fill prints nothing, so the
// blank left by "_)" in the positive section lines up with the closing parenthesis of the negative
// one.
INSTANTIATE_TEST_SUITE_P(
    SpacingAndFill, FormatNumberValueTest,
    testing::Values(Case{u"($#,##0_);($#,##0)"_s, 1234, u"$1,234 "_s},
                    Case{u"($#,##0_);($#,##0)"_s, -1234, u"($1,234)"_s},
                    Case{u"_(\"$\"* #,##0_);_(\"$\"* (#,##0)"_s, 1234, u" $1,234 "_s},
                    Case{u"_(\"$\"* #,##0_);_(\"$\"* (#,##0)"_s, -1234, u" $(1,234)"_s},
                    Case{u"_-* #,##0 \"TL\"_-"_s, 5, u" 5 TL "_s}, Case{u"0_)"_s, 5, u"5 "_s},
                    Case{u"#,##0_$"_s, 5, u"5 "_s}, // the currency symbol's spacing code is one blank
                    Case{u"0_x"_s, 5, u"5 "_s}, Case{u"0_W_W"_s, 5, u"5  "_s}, // one blank per code
                    Case{u"0_"_s, 5, u"5 "_s}, Case{u"*x0"_s, 5, u"5"_s}, // a fill shows nothing
                    Case{u"0*"_s, 5, u"5"_s}));

// Accounting formats: a zero shows its dash, "?" places leave blanks; currency
// symbols in brackets stay.
INSTANTIATE_TEST_SUITE_P(
    AccountingAndCurrency, FormatNumberValueTest,
    testing::Values(
        Case{u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"_s, 0, u" -   "_s},
        Case{u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"_s, 1234.5, u" 1,234.50 "_s},
        Case{u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"_s, -1234.5, u" (1,234.50)"_s},
        Case{u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"_s, 0, u" $- "_s},
        Case{u"0.0??"_s, 1.5, u"1.5  "_s}, Case{u"??0"_s, 7, u"  7"_s}, Case{u"0.???"_s, 0.125, u"0.125"_s},
        Case{u"[$$-409]#,##0.00"_s, 1234.5, u"$1,234.50"_s},
        Case{u"#,##0.00 [$€-407]"_s, 5, u"5.00 €"_s},
        Case{u"[$-41F]0.00"_s, 5, u"5.00"_s}, // a locale alone shows nothing
        Case{u"[$USD] 0"_s, 5, u"USD 5"_s}, Case{u"\"[$$-409]\"0"_s, 5, u"[$$-409]5"_s}));

// A text, its format code, and what FormatTextValue must show.
struct TextCase
{
    const char *format;
    const char *text;
    const char *shown;
};

// A format's text section shows strings; a format without one shows them as they are.
TEST(FormatTextValue, TextSectionsApplyToStrings)
{
    // @ stands for the text and may repeat; the fourth section applies to text, and a format with
    // no text section, numeric or General, shows the text unchanged.
    const TextCase cases[] = {
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", "abc", " abc "},
        {"0;-0;0;\"Name: \"@", "Ada", "Name: Ada"},
        {"\"In \"@\" now\"", "stock", "In stock now"},
        {"@", "çğ", "çğ"},
        {"0.00", "abc", "abc"},
        {"General", "abc", "abc"},
        {"0;-0;0;[Red]@@", "ab", "abab"},
        {"0;-0;0;", "abc", ""}, // an empty text section hides the text
        {"0;-0;0;\\@\\ @", "x", "@ x"},
        {"0;-0;0;*-@", "x", "x"}, // a fill shows nothing
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(FormatTextValue(QString::fromUtf8(c.text), QString::fromUtf8(c.format)), QString::fromUtf8(c.shown))
            << c.format;
}

// The whole part is cut, not rounded, and the rest becomes the fraction; with no whole part the
// value is one fraction, 1.25 giving 5/4, for -0.75 the whole part is a blank with the minus on
// the fraction, and a bad denominator leaves the pattern text after the rounded whole, so "# ?/x"
// of 1.5 gives "2 ?/x".
INSTANTIATE_TEST_SUITE_P(
    Fractions, FormatNumberValueTest,
    testing::Values(Case{u"# ?/?"_s, 1.25, u"1 1/4"_s}, Case{u"# ?/?"_s, 1.75, u"1 3/4"_s}, // truncated
                    Case{u"# ?/?"_s, -1.75, u"-1 3/4"_s}, Case{u"# ?/?"_s, -0.75, u" -3/4"_s},
                    Case{u"# ?/?"_s, 1.99, u"2 "_s}, // 0.99 is one whole
                    Case{u"# ?\?/??"_s, 1234.5678, u"1234 46/81"_s}, Case{u"# ?\?/??"_s, 3, u"3 "_s},
                    Case{u"?/?"_s, 1.25, u"5/4"_s}, // no whole part: the whole value is the fraction
                    Case{u"# ?/8"_s, 1.3, u"1 2/8"_s}, Case{u"# ?/x"_s, 1.5, u"2 ?/x"_s}));

// Each case renders through FormatDateTimeValue with default settings.
class FormatDateTimeValueTest : public testing::TestWithParam<Case>
{
};

TEST_P(FormatDateTimeValueTest, Renders)
{
    const Case &c = GetParam();
    EXPECT_EQ(FormatDateTimeValue(c.value, c.format, TRegionalSettings()), c.text);
}

// 45000.5 is 2023-03-15 12:00, a Wednesday; 1234.5678 is 1903-05-18 13:37:37.9.
INSTANTIATE_TEST_SUITE_P(
    Dates, FormatDateTimeValueTest,
    testing::Values(Case{u"yyyy-mm-dd hh:mm:ss"_s, 45000.5, u"2023-03-15 12:00:00"_s},
                    Case{u"dddd, mmmm d, yyyy"_s, 45000.5, u"Wednesday, March 15, 2023"_s},
                    Case{u"ddd dd mmm yy"_s, 45000.5, u"Wed 15 Mar 23"_s}, Case{u"mmmmm"_s, 45000.5, u"M"_s},
                    Case{u"ddddd"_s, 45000.5, u"3/15/2023"_s}, Case{u"c"_s, 45000.5, u"3/15/2023 12:00:00 PM"_s},
                    Case{u"c"_s, 45000, u"3/15/2023"_s}, Case{u"mm/dd/yy"_s, 60, u"02/28/00"_s},
                    Case{u"mm/dd/yy"_s, 61, u"03/01/00"_s}, Case{u"dd-mmm-yy"_s, 59.75, u"27-Feb-00"_s},
                    Case{u"yyyy-mm-dd hh:mm"_s, -1.75, u"1899-12-29 18:00"_s}, // time counts forward
                    Case{u"yyyy\"年\"m\"月\""_s, 45000.5, u"2023年3月"_s}, Case{u"[Red]yyyy"_s, 45000.5, u"2023"_s},
                    Case{u"yyyy;@"_s, 45000.5, u"2023"_s}, Case{u"_-yyyy"_s, 45000.5, u" 2023"_s},
                    Case{u"yyyy_)"_s, 45000.5, u"2023 "_s}, Case{u"[$-409]yyyy"_s, 45000.5, u"2023"_s},
                    Case{u"yyyy"_s, 1e20, u"1E20"_s})); // past year 9999: the number

// AM/PM marks switch to 12-hour form, 0 giving 12:00 AM, and keep their case as written; brackets
// give elapsed totals, so 1.5 days is 36 hours, 0.5 days 720 minutes and 0.01 days 864 seconds,
// with a negative sign kept; digits after ss show rounded fractions of a second.
INSTANTIATE_TEST_SUITE_P(
    Times, FormatDateTimeValueTest,
    testing::Values(Case{u"h:mm AM/PM"_s, 45000.5, u"12:00 PM"_s}, Case{u"h:mm AM/PM"_s, 0.25, u"6:00 AM"_s},
                    Case{u"h:mm am/pm"_s, 0.75, u"6:00 pm"_s}, Case{u"h:mm a/p"_s, 0.75, u"6:00 p"_s},
                    Case{u"hh:mm AMPM"_s, 0, u"12:00 AM"_s}, Case{u"t"_s, 0.5, u"12:00 PM"_s},
                    Case{u"h:mm"_s, 1234.5678, u"13:37"_s}, Case{u"mm:ss"_s, 1234.5678, u"37:37"_s},
                    Case{u"mm:ss.0"_s, 1234.5678, u"37:37.9"_s}, Case{u"hh:mm:ss.00"_s, 0.5 / 86400, u"00:00:00.50"_s},
                    Case{u"[h]:mm:ss"_s, 1.5, u"36:00:00"_s}, Case{u"[h]:mm:ss"_s, -1.75, u"-42:00:00"_s},
                    Case{u"[mm]:ss"_s, 0.5, u"720:00"_s}, Case{u"[ss]"_s, 0.01, u"864"_s},
                    Case{u"yyyy-mm"_s, 45000.5, u"2023-03"_s})); // mm after a year is the month

// Get calls the maker only for a code it does not remember, so three distinct codes among seven
// calls make three values; keys compare by content, not by string identity.
TEST(TFormatCodeCache, EveryCodeGetsItsOwnValueMadeOnceWhileRemembered)
{
    TFormatCodeCache<QString> cache;
    int made = 0;
    const auto get = [&](const QString &code) {
        return cache.Get(code, [&] {
            ++made;
            return code + u'!';
        });
    };
    const QString codes[] = {u"yyyy"_s, u"0.00"_s, u"yyyy"_s, u"yyyy"_s, u"0.00"_s, u"@"_s, u"0.00"_s};
    for (const QString &code : codes)
        EXPECT_EQ(get(code), code + u'!');
    EXPECT_EQ(made, 3);
    // The same code in another string is the same code.
    EXPECT_EQ(get(QString::fromLatin1("0.0") + u'0'), u"0.00!"_s);
    EXPECT_EQ(made, 3);
    // Past its size the cache starts again and still answers each code rightly.
    for (int i = 0; i < 1500; ++i) {
        // 700 distinct codes cycled 1500 times overflow the cache, and every answer must still be
        // right after it starts again.
        const QString code = QString::number(i % 700);
        ASSERT_EQ(get(code), code + u'!') << i;
    }
    EXPECT_EQ(get(u"yyyy"_s), u"yyyy!"_s);
}

TEST(FormatDateTimeValue, PaddedFieldsOfEveryWidth)
{
    // Years before 1000 keep four digits, every two-digit field its leading zero,
    // milliseconds three; one-digit fields take none.
    struct DateCase
    {
        QString format;
        QDateTime when;
        QString text;
    } cases[] = {
        {u"yyyy-mm-dd"_s, QDateTime(QDate(987, 6, 5), QTime(0, 0), Qt::UTC), u"0987-06-05"_s},
        {u"yyyy-mm-dd hh:mm:ss.000"_s, QDateTime(QDate(2005, 1, 2), QTime(4, 3, 2, 7), Qt::UTC),
         u"2005-01-02 04:03:02.007"_s},
        {u"yy/m/d h:m:s"_s, QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5), Qt::UTC), u"05/1/2 3:4:5"_s},
        {u"dd.mm.yyyy hh:mm"_s, QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC), u"31.12.9999 23:59"_s},
        {u"d-m-yy"_s, QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC), u"1-3-00"_s},
    };
    // Each moment is turned into a day count first, so year 987 rides on a negative count and also
    // checks DateTimeToXLSDays.
    for (const DateCase &c : cases)
        EXPECT_EQ(FormatDateTimeValue(DateTimeToXLSDays(c.when), c.format, TRegionalSettings()), c.text)
            << c.format.toStdString();
}

// Slashes in the format become the regional date separator while a quoted slash stays, a month
// name comes from LongMonthNames, and ddddd uses the regional short date dd.mm.yyyy.
TEST(FormatDateTimeText, RegionalSeparatorsAndNames)
{
    TRegionalSettings s = German();
    s.LongMonthNames[2] = QStringLiteral("März");
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("d/m/yyyy"), 45000.5, s), QStringLiteral("15.3.2023"));
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("d \"/\" mmmm"), 45000.5, s), QStringLiteral("15 / März"));
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("ddddd"), 45000.5, s), QStringLiteral("15.03.2023"));
}

// Day 0 is 1899-12-30 and 1900-03-01 is day 61; for a negative count the fraction still runs
// forward, so -1.75 is 1899-12-29 18:00, and a count as large as 1e9 gives an invalid QDateTime.
TEST(XLSDays, DatesAndDayCounts)
{
    EXPECT_EQ(DateToXLSDays(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DateToXLSDays(QDate(1900, 3, 1)), 61);
    EXPECT_EQ(DateTimeToXLSDays(QDateTime(QDate(2023, 3, 15), QTime(12, 0))), 45000.5);
    EXPECT_EQ(XLSDaysToDateTime(45000.5), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    EXPECT_EQ(XLSDaysToDateTime(-1.75), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
    EXPECT_FALSE(XLSDaysToDateTime(1e9).isValid());
}

// Letters in quotes, after a backslash, in colour or currency brackets, in General or the E of a
// scientific format do not count; [h] and fraction-of-second codes do.
TEST(HasDateTimeCodes, OnlyRealCodesCount)
{
    const struct
    {
        QString format;
        bool date;
    } cases[] = {
        {u"yyyy-mm-dd"_s, true},         {u"h:mm AM/PM"_s, true},        {u"[h]:mm:ss"_s, true},
        {u"mm:ss.0"_s, true},            {u"hh:mm:ss.000"_s, true},      {u"0.00"_s, false},
        {u"\"Yes\";\"No\""_s, false},    {u";;;"_s, false},              {u"General;[Red]-General"_s, false},
        {u"0.00 \"days\""_s, false},     {u"[Red]0.00"_s, false},        {u"0.00E+00"_s, false},
        {u"\\d0"_s, false},              {u"#,##0 [$€-407]"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasDateTimeCodes(c.format), c.date) << c.format.toStdString();
}

// The general text as printf's 15 significant digits make it, laid out as General does.
QString PrintfGeneralText(double x, QChar point)
{
    if (x == 0)
        return QStringLiteral("0");
    // %.14e gives one digit, a point and 14 more: 1234.5 prints as 1.23450000000000e+03.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(x));
    const char *e = std::strchr(buffer, 'e');
    // Skipping the point keeps 15 digits, 123450000000000, trimmed below to 12345.
    QString digits = QString::fromLatin1(buffer, 1) + QString::fromLatin1(buffer + 2, e - buffer - 2);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    // Adding one makes the exponent count the digits before the point: 1234.5 has 4.
    const int exponent = std::atoi(e + 1) + 1;
    QString text = x < 0 ? QStringLiteral("-") : QString();
    // More than 15 digits before the point, or more than 3 zeros after it, goes to E notation:
    // 0.00001 has -4 and prints 1E-5.
    if (exponent > 15 || exponent < -3)
        return text + digits.left(1) + (digits.size() > 1 ? point + digits.mid(1) : QString()) + u'E'
            + QString::number(exponent - 1);
    // A count of 0 or less puts that many zeros after "0.": 0.0001 has -3 and prints 0.0001.
    if (exponent <= 0)
        return text + u'0' + point + QString(-exponent, u'0') + digits;
    // leftJustified pads with zeros when there are fewer digits than places, so 1e14 prints all
    // fifteen digits.
    text += digits.left(exponent).leftJustified(exponent, u'0');
    return digits.size() > exponent ? text + point + digits.mid(exponent) : text;
}

// The values cover the edges of the double range, rounding edges near 15 digits, powers of ten up
// to ±20, random magnitudes, quarter steps, long decimals and random bit patterns, each checked
// with both decimal points.
TEST(GeneralNumberText, AgreesWithPrintfOverManyValues)
{
    std::vector<double> values = {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0, 0.5, 9.5,
                                  0.000999999999999999, 0.00099999999999999999, 999999999999999.4,
                                  999999999999999.5, 9999999999999999.0, 1e-4, 1e-5, 1e15, 1e16, 0.1 + 0.2};
    for (int power = -20; power <= 20; ++power)
        for (const double mantissa : {1.0, 1.25, 9.99999999999999, 9.999999999999995, 3.14159265358979})
            values.push_back(mantissa * std::pow(10.0, power));
    // A fixed seed, so every run checks the same values.
    std::mt19937_64 random(16);
    std::uniform_real_distribution<double> exponents(-30, 30);
    for (int i = 0; i < 20000; ++i)
        values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponents(random)));
    for (int i = 0; i < 5000; ++i) // whole numbers and quarter steps, as sheets hold them
        values.push_back(double(random() % 100000000) / 4);
    // decimals of 14 to 16 digits, at and around the 15 a shortest text is taken up to
    std::uniform_int_distribution<int> places(-20, 20);
    for (int i = 0; i < 15000; ++i) {
        const qint64 whole = 10000000000000 + qint64(random() % 9990000000000000);
        values.push_back(double(whole) * std::pow(10.0, places(random)));
    }
    for (int i = 0; i < 5000; ++i) { // any bit pattern that is a finite number
        const quint64 bits = random();
        double x = 0;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x))
            values.push_back(x);
    }
    const TRegionalSettings dot;
    const TRegionalSettings comma = German();
    for (const double x : values) {
        ASSERT_EQ(GeneralNumberText(x, dot), PrintfGeneralText(x, u'.')) << x;
        ASSERT_EQ(GeneralNumberText(x, comma), PrintfGeneralText(x, u',')) << x;
    }
}

TEST(FormatNumberValue, ARememberedCodeFollowsTheCurrencySymbol)
{
    // "_T_L" leaves the room of the symbol "TL" (one blank), else of two characters.
    const QString code = u"_T_L0;(0)"_s;
    TRegionalSettings dollar;
    dollar.CurrencyString = u"$"_s;
    TRegionalSettings lira;
    lira.CurrencyString = u"TL"_s;
    // What a thread that never saw the code makes of it, for each symbol.
    QString freshDollar, freshLira;
    std::thread([&] { freshDollar = FormatNumberValue(1234.5, code, dollar); }).join();
    std::thread([&] { freshLira = FormatNumberValue(1234.5, code, lira); }).join();
    // The two symbols must give different texts, else the loop below could not tell a wrong
    // remembered answer from a right one.
    ASSERT_NE(freshDollar, freshLira);
    // Alternating the symbols on this thread makes each call meet a code already used with the
    // other symbol.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FormatNumberValue(1234.5, code, dollar), freshDollar);
        EXPECT_EQ(FormatNumberValue(1234.5, code, lira), freshLira);
    }
}

// A section holding only a colour still prints the minus of a negative value and nothing for a
// positive one.
TEST(FormatNumberValue, ASectionOfOnlyAColourStillShowsTheSign)
{
    const TRegionalSettings s;
    EXPECT_EQ(FormatNumberValue(-5, u"[Red]"_s, s), u"-"_s);
    EXPECT_EQ(FormatNumberValue(5, u"[Red]"_s, s), QString());
    EXPECT_EQ(FormatNumberValue(-5, u"0;"_s, s), QString()); // an empty section hides it
}


} // namespace
