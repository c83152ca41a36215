/*
 * Checks the conversions between numbers and text against fixed tables. Each formatting case runs
 * twice, once with a dot as the decimal mark and once with a comma, so separator handling is
 * tested apart from rounding and layout. FloatToStr covers the general fifteen-digit form and
 * FormatFloat the picture strings with sections, literals and exponents. TryStrToFloat covers
 * reading grouped input, both with explicit settings and with the settings of each typed-amount
 * case's locale. DecimalDigits is called directly to pin down the rounding and exponent the
 * writers build on.
 */
#include "NumberText.h"

#include "TypedAmountTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

// The first member is the decimal mark and the second the grouping mark, as DefaultFormatSettings'
// DecimalSeparator check shows: under kComma the picture "#,##0.00" writes 1234567.891 as
// 1.234.567,89.
const TFormatSettings kDot{QLatin1Char('.'), QLatin1Char(',')};
const TFormatSettings kComma{QLatin1Char(','), QLatin1Char('.')};

// One value with its expected text under each setting; what names the case in the failure output.
struct FloatCase
{
    const char *what;
    double value;
    const char *dot;
    const char *comma;
};

// These cases sit on both sides of the fifteen-significant-digit rule. 123456789012345 stays
// fixed, but 1e15 has sixteen digits and turns scientific. 0.1 + 0.2 is 0.30000000000000004 as a
// double, yet at fifteen digits it rounds to 0.3. 0.0001 stays fixed while 0.00001 does not.
const FloatCase kFloatCases[] = {
    {"zero", 0.0, "0", "0"},
    {"whole number", 100.0, "100", "100"},
    {"negative fraction", -1.5, "-1.5", "-1,5"},
    {"a third to fifteen digits", 1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
    {"two thirds rounds the last digit", 2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
    {"binary noise vanishes", 0.1 + 0.2, "0.3", "0,3"},
    {"fifteen digits stay fixed", 123456789012345.0, "123456789012345", "123456789012345"},
    {"sixteen digits go scientific", 1e15, "1E15", "1E15"},
    {"large with fraction digits", 1.5e20, "1.5E20", "1,5E20"},
    {"0.0001 stays fixed", 0.0001, "0.0001", "0,0001"},
    {"0.00001 goes scientific", 0.00001, "1E-5", "1E-5"},
    {"small with digits", -1.25e-7, "-1.25E-7", "-1,25E-7"},
    {"no thousands separator", 1234567.5, "1234567.5", "1234567,5"},
};

class FloatToStrTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToStrTest, WritesFifteenDigitsWithTheSeparator)
{
    const FloatCase &c = GetParam();
    // Exponent text has no decimal mark, so 1E15 and 1E-5 read the same under both settings; only
    // the mark between the digits differs.
    EXPECT_EQ(FloatToStr(c.value, kDot), QString::fromLatin1(c.dot)) << c.what;
    EXPECT_EQ(FloatToStr(c.value, kComma), QString::fromLatin1(c.comma)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatToStrTest, ::testing::ValuesIn(kFloatCases));

struct FormatCase
{
    const char *what;
    const char *format;
    double value;
    const char *dot;
    const char *comma;
};

// Rounding goes half away from zero on the value as written. The double nearest 1.005 lies
// slightly below it, yet 1.01 is expected. The sections run positive;negative;zero, and the
// negative section supplies its own sign or brackets. 0.001 under "0.00" rounds to 0.00 and so
// takes the zero section "nil". "E+" always writes the exponent's sign, while "E-" writes it only
// when negative. Under "0.0E+0", 99.99 is 9.999E+1, which rounds to 10.0E+1 and carries to 1.0E+2.
const FormatCase kFormatCases[] = {
    {"half away from zero as written", "0.00", 1.005, "1.01", "1,01"},
    {"half away from zero, another", "0.00", 2.675, "2.68", "2,68"},
    {"negative half away from zero", "0", -2.5, "-3", "-3"},
    {"thousands groups", "#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
    {"thousands with a minus", "#,##0.00", -1234.5, "-1,234.50", "-1.234,50"},
    {"precision picture of two places", ",0.00;-,0.00", 1234.5, "1,234.50", "1.234,50"},
    {"precision picture, negative", ",0.00;-,0.00", -1234.5, "-1,234.50", "-1.234,50"},
    {"precision picture of no places", ",0.;-,0.", 1234.4, "1,234", "1.234"},
    {"optional digits drop", "0.##", 1.0, "1", "1"},
    {"optional integer digit", "#.##", 0.5, ".5", ",5"},
    {"forced then optional decimals", "0.0#", 1.0, "1.0", "1,0"},
    {"leading zeros", "00000", 42.0, "00042", "00042"},
    {"hash shows nothing for zero", "#", 0.0, "", ""},
    {"grouping of zero", "#,##0", 0.0, "0", "0"},
    {"negative section has no minus", "0.00;(0.00)", -5.0, "(5.00)", "(5,00)"},
    {"zero section", "0.00;(0.00);'zero'", 0.0, "zero", "zero"},
    {"rounds to zero takes the zero section", "0.00;-0.00;\"nil\"", 0.001, "nil", "nil"},
    {"empty negative section uses the first", "0.0;;z", -2.25, "-2.3", "-2,3"},
    {"scientific with sign", "0.00E+00", 12345.0, "1.23E+04", "1,23E+04"},
    {"scientific negative exponent", "0.00E-00", 0.00012345, "1.23E-04", "1,23E-04"},
    {"scientific without plus", "0.00E-00", 12345.0, "1.23E04", "1,23E04"},
    {"scientific rounding carries", "0.0E+0", 99.99, "1.0E+2", "1,0E+2"},
    {"quoted literal", "\"Tutar: \"#,##0.00", 1500.0, "Tutar: 1,500.00", "Tutar: 1.500,00"},
    {"literal between digits", "00-00", 1234.0, "12-34", "12-34"},
    {"more digits than placeholders", "0", 123456.0, "123456", "123456"},
    {"empty picture is FloatToStr", "", 1.5, "1.5", "1,5"},
    {"no integer placeholder", ".00", 12.5, "12.50", "12,50"},
};

class FormatFloatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFloatTest, FollowsThePicture)
{
    const FormatCase &c = GetParam();
    // In the picture, ',' means grouping and '.' means the decimal place whatever the setting. The
    // characters actually written come from the TFormatSettings passed in.
    const QString format = QString::fromUtf8(c.format);
    EXPECT_EQ(FormatFloat(format, c.value, kDot), QString::fromUtf8(c.dot)) << c.what;
    EXPECT_EQ(FormatFloat(format, c.value, kComma), QString::fromUtf8(c.comma)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatFloatTest, ::testing::ValuesIn(kFormatCases));

TEST(NumberText, NotANumberAndInfinity)
{
    // NaN and infinities give fixed words. FormatFloat gives INF for infinity rather than applying
    // its "0.00" picture.
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN(), kDot), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity(), kDot), QStringLiteral("-INF"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::infinity(), kDot), QStringLiteral("INF"));
}

TEST(NumberText, DefaultSettingsFollowTheLocale)
{
    // The default is put back before any expectation runs, so a failing check cannot leave the
    // Turkish default in place for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const TFormatSettings s = DefaultFormatSettings();
    // The overloads without settings follow QLocale's default. Under Turkish that makes ',' the
    // decimal mark and '.' the grouping mark.
    const QString a = FloatToStr(-0.5);
    const QString b = FormatFloat(QStringLiteral("#,##0.00"), 1234.5);
    QLocale::setDefault(saved);
    EXPECT_EQ(s.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(a, QStringLiteral("-0,5"));
    EXPECT_EQ(b, QStringLiteral("1.234,50"));
}

struct ParseCase
{
    const char *text;
    bool ok;
    double value;
};

TEST(NumberText, TryStrToFloatReadsTheSeparators)
{
    // Under kComma '.' groups thousands, so "1.234,5" reads as 1234.5; an empty text and letters
    // are refused.
    const ParseCase comma[] = {
        {"1.234,5", true, 1234.5}, {"-0,25", true, -0.25}, {"12", true, 12}, {"", false, 0}, {"abc", false, 0},
    };
    for (const ParseCase &c : comma) {
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v, kComma), c.ok) << c.text;
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    double v = 0;
    // The same number with the roles of the two marks swapped reads as the same value under kDot.
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,234.5"), v, kDot));
    EXPECT_DOUBLE_EQ(v, 1234.5);
}

// Thousands separators only between groups of three digits before the decimal one;
// anything else is no number (never 1,23 for "1.2345" or 15 for "1..5").
class TypedAmountText : public ::testing::TestWithParam<testsupport::TypedAmountCase>
{};

TEST_P(TypedAmountText, IsReadAsTheLocaleGroupsOrRefused)
{
    const testsupport::TypedAmountCase &c = GetParam();
    double v = -99;
    // LocaleOf picks the case's locale and FormatSettingsOf turns it into the marks used for
    // parsing. A case whose exact is nullptr must be refused.
    const bool ok = TryStrToFloat(QString::fromLatin1(c.typed), v, FormatSettingsOf(testsupport::LocaleOf(c)));
    // The ASSERT ends the case on a wrong outcome, so the value checks below run only once the
    // outcome matched.
    ASSERT_EQ(ok, c.exact != nullptr);
    if (ok)
        EXPECT_DOUBLE_EQ(v, QString::fromLatin1(c.exact).toDouble());
    else
        EXPECT_EQ(v, -99) << "a refused text leaves the value";
}

// Each instance is named by the case's what, which gtest requires to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TypedAmountText, ::testing::ValuesIn(testsupport::kTypedAmounts),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace

// The digits both number writers (and the script engine's) start from: rounded as
// printf rounds, trailing zeros kept, sign dropped.
TEST(NumberText, DecimalDigitsRoundToTheAskedDigits)
{
    // The value equals 0.digits × 10^exponent. For example, 100 to five digits is "10000" with
    // exponent 3, and 0.00123 to two digits is "12" with exponent -2. 9.99 to two digits rounds to
    // 10.0, giving "10" with exponent 2. Zero gives all zeros with exponent 1.
    const struct
    {
        const char *what;
        double value;
        int digits;
        const char *expected;
        int exponent;
    } cases[] = {
        {"whole number keeps its zeros", 100.0, 5, "10000", 3},
        {"negative value loses its sign", -1.5, 3, "150", 1},
        {"small value", 0.00123, 2, "12", -2},
        {"rounds up into a new digit", 9.99, 2, "10", 2},
        {"a third to fifteen digits", 1.0 / 3.0, 15, "333333333333333", 0},
        {"zero", 0.0, 3, "000", 1},
    };
    for (const auto &c : cases) {
        std::string digits;
        // exponent starts at 99 so that a call leaving it unset fails every case.
        int exponent = 99;
        DecimalDigits(c.value, c.digits, digits, exponent);
        EXPECT_EQ(digits, c.expected) << c.what;
        EXPECT_EQ(exponent, c.exponent) << c.what;
    }
}
