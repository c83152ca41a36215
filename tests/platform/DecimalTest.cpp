/*
 * Tests an exact decimal value held as 64-bit units with a decimal scale: how it reads program
 * text and locale-typed text, rounds, rescales, compares and converts to doubles and variants. It
 * then runs the same values through the BCD and FMTBCD field classes of an in-memory table (set,
 * shown, refused with a Turkish user message, found by Locate) and through Firebird and SQLite
 * connections. Keyless rows there are edited and found again by their exact old amounts. The field
 * and engine tests first call testsupport::Application(). The Typed and Localised helpers build
 * their texts from DefaultFormatSettings, so the expected texts follow whatever locale is current.
 */
#include "Decimal.h"

#include "AppTestSupport.h"
#include "DataSet.h"
#include "FirebirdTestSupport.h"
#include "LocaleTestSupport.h"
#include "MemTable.h"
#include "NumberText.h"
#include "SqlConnection.h"
#include "TypedAmountTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

using namespace platform;

namespace {

// --- the value ------------------------------------------------------------------------

struct TextCase
{
    const char *what;
    const char *text;
    bool valid;
    // The value is units / 10^scale; for example, units 123456789012345678 with scale 4 is
    // 12345678901234.5678. These two fields are read only when valid is true.
    qint64 units;
    int scale;
    // Empty for refused texts, where the test returns before reading it.
    const char *back; // ToText of the result
};

// Lets googletest print a failing parameter by its case name.
std::ostream &operator<<(std::ostream &os, const TextCase &c) { return os << c.what; }

// Rounding traces: "922337203685477.58075" would need 20 digits at scale 5. At scale 4 it rounds
// up to 9223372036854775808, one past the qint64 maximum, so one more decimal is dropped: scale 3
// gives 922337203685477581. With "9223372036854775807.5" no decimal is left to drop, so it is
// refused. The two eighteen-decimal cases would fit in 19 digits at scale 19, yet they come back
// at scale 18.
const TextCase kTextCases[] = {
    {"eighteen_digits", "12345678901234.5678", true, 123456789012345678LL, 4, "12345678901234.5678"},
    {"negative", "-12345678901234.5678", true, -123456789012345678LL, 4, "-12345678901234.5678"},
    {"highest_of_numeric_18_4", "922337203685477.5807", true, 9223372036854775807LL, 4, "922337203685477.5807"},
    {"lowest_of_numeric_18_4", "-922337203685477.5808", true, std::numeric_limits<qint64>::min(), 4,
     "-922337203685477.5808"},
    {"plus_sign_and_blanks", "  +1.50 ", true, 150, 2, "1.50"},
    {"fraction_only", "-.5", true, -5, 1, "-0.5"},
    {"small_fraction", "0.0001", true, 1, 4, "0.0001"},
    {"whole", "42", true, 42, 0, "42"},
    {"leading_zeros_do_not_count", "000000000000000000001.25", true, 125, 2, "1.25"},
    {"nineteen_whole_digits", "9223372036854775807", true, 9223372036854775807LL, 0, "9223372036854775807"},
    {"one_past_64_bit_units", "9223372036854775808", false, 0, 0, ""},
    {"twenty_whole_digits", "12345678901234567890", false, 0, 0, ""},
    {"decimals_past_what_fits_round_half_up", "12345678901234.567855", true, 1234567890123456786LL, 5,
     "12345678901234.56786"},
    {"decimals_past_eighteen_round_down", "1.2345678901234567891", true, 1234567890123456789LL, 18,
     "1.234567890123456789"},
    {"decimals_past_eighteen_round_half_up", "0.1234567890123456785", true, 123456789012345679LL, 18,
     "0.123456789012345679"},
    {"rounding_drops_a_decimal_more", "922337203685477.58075", true, 922337203685477581LL, 3, "922337203685477.581"},
    {"rounding_overflows", "9223372036854775807.5", false, 0, 0, ""},
    {"two_points", "1.2.3", false, 0, 0, ""},
    {"letters", "12a", false, 0, 0, ""},
    {"empty", "", false, 0, 0, ""},
    {"sign_only", "-", false, 0, 0, ""},
    {"exponent", "1e5", false, 0, 0, ""},
};

// The fixture adds nothing; TestWithParam supplies GetParam.
class DecimalText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(DecimalText, ReadsExactlyAndWritesBack)
{
    const TextCase &c = GetParam();
    const std::optional<Decimal> d = Decimal::FromText(QString::fromLatin1(c.text));
    ASSERT_EQ(d.has_value(), c.valid);
    // Refused cases have nothing more to check.
    if (!d)
        return;
    EXPECT_EQ(d->units, c.units);
    EXPECT_EQ(d->scale, c.scale);
    // ToText writes the canonical form: no sign for positive values, no blanks, a 0 before a bare
    // fraction, and trailing zeros kept to the scale ("1.50").
    EXPECT_EQ(d->ToText(), QString::fromLatin1(c.back));
}

// Names each instance by its what field; googletest accepts only letters, digits and underscores
// there, hence the underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalText, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return std::string(info.param.what); });

// Text a person types: with the locale's separators, grouped or not, or with "." as
// program texts write it; read digit by digit, never through a double.
struct TypedCase
{
    const char *what;
    const char *text;
    // The locale's decimal separator that FromTypedText is given for this case.
    char16_t decimal;
    char16_t thousands;
    const char *exact; // ToText of the result; nullptr: refused
};

std::ostream &operator<<(std::ostream &os, const TypedCase &c) { return os << c.what; }

// "a_double_would_round_it" is 2^53+1, the smallest positive integer a double cannot hold.
// "turkish_program_text_point" expects "1234.5" to be read as a decimal point even though "." is
// the grouping mark, since four digits cannot form a group. Unlike FromText, typed text accepts an
// exponent: "1,5E3" is 1500, while "1E25" needs more than 19 digits and is refused.
const TypedCase kTypedCases[] = {
    {"turkish_grouping", "12.345.678.901.234,5679", u',', u'.', "12345678901234.5679"},
    {"c_grouping", "12,345,678,901,234.5679", u'.', u',', "12345678901234.5679"},
    {"turkish_highest_of_numeric_18_4", "922.337.203.685.477,5807", u',', u'.', "922337203685477.5807"},
    {"turkish_lowest_of_numeric_18_4", "-922.337.203.685.477,5808", u',', u'.', "-922337203685477.5808"},
    {"c_nineteen_grouped_digits", "9,223,372,036,854,775,807", u'.', u',', "9223372036854775807"},
    {"a_double_would_round_it", "9.007.199.254.740.993", u',', u'.', "9007199254740993"},
    {"turkish_without_grouping", "1234,5", u',', u'.', "1234.5"},
    {"turkish_program_text_point", "1234.5", u',', u'.', "1234.5"},
    {"c_program_text", "-0.0001", u'.', u',', "-0.0001"},
    {"turkish_exponent", "1,5E3", u',', u'.', "1500"},
    {"c_small_exponent", "1.25e-3", u'.', u',', "0.00125"},
    {"one_past_64_bit_units", "9.223.372.036.854.775.808", u',', u'.', nullptr},
    {"twenty_grouped_digits", "99,999,999,999,999,999,999", u'.', u',', nullptr},
    {"exponent_too_large", "1E25", u'.', u',', nullptr},
    {"letters", "12.3a", u',', u'.', nullptr},
    {"separators_only", ".", u',', u'.', nullptr},
};

class DecimalTypedText : public ::testing::TestWithParam<TypedCase>
{};

TEST_P(DecimalTypedText, KeepsEveryDigitOrRefuses)
{
    const TypedCase &c = GetParam();
    // The separators are set from the case, so the result does not depend on the machine's locale.
    TFormatSettings settings;
    settings.DecimalSeparator = QChar(c.decimal);
    settings.ThousandSeparator = QChar(c.thousands);
    const std::optional<Decimal> d = Decimal::FromTypedText(QString::fromLatin1(c.text), settings);
    // A null exact means the text must be refused.
    ASSERT_EQ(d.has_value(), c.exact != nullptr);
    if (d)
        EXPECT_EQ(d->ToText(), QString::fromLatin1(c.exact));
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalTypedText, ::testing::ValuesIn(kTypedCases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(Decimal, SeparatorRescalingComparisonAndDoubles)
{
    // With ',' passed as the separator "12,5" is read; the next line shows that without it a comma
    // is refused.
    EXPECT_EQ(Decimal::FromText(QStringLiteral("12,5"), u',')->ToText(), QStringLiteral("12.5"));
    EXPECT_FALSE(Decimal::FromText(QStringLiteral("12,5")));

    const Decimal d{123456789012345678LL, 4};
    // Rescaling to 2 rounds .5678 to .57; to 0 it rounds .5678 up to ...235.
    EXPECT_EQ(d.Rescaled(2)->ToText(), QStringLiteral("12345678901234.57"));
    EXPECT_EQ(d.Rescaled(0)->ToText(), QStringLiteral("12345678901235"));
    // Scale 5 multiplies the units by 10, giving 19 digits, which is still below
    // 9223372036854775807.
    EXPECT_EQ(d.Rescaled(5)->units, 1234567890123456780LL) << "nineteen digits fit";
    EXPECT_FALSE(d.Rescaled(6)) << "twenty digits do not fit";
    EXPECT_FALSE(Decimal({std::numeric_limits<qint64>::max(), 4}).Rescaled(5));
    // The minimum at scale 3 is -922337203685477580.8, which rounds away from zero to ...581
    // instead of overflowing.
    EXPECT_EQ(Decimal({std::numeric_limits<qint64>::min(), 4}).Rescaled(3)->ToText(),
              QStringLiteral("-922337203685477.581"));
    EXPECT_EQ(Decimal({-25, 1}).Rescaled(0)->units, -3) << "half away from zero";
    EXPECT_EQ(Decimal({15, 1}).Rescaled(3)->ToText(), QStringLiteral("1.500"));

    // Equality compares values, not the units/scale pair: 1.5 equals 1.500.
    EXPECT_EQ(Decimal({15, 1}), Decimal({1500, 3}));
    EXPECT_LT(Decimal({-1, 0}), Decimal({-5, 1}));
    // These differ by 0.0002, less than the spacing of doubles near 1.2e13 (about 0.002), so only
    // a comparison of units tells them apart.
    EXPECT_NE(Decimal({123456789012345678LL, 4}), Decimal({123456789012345680LL, 4}));

    // A double gives its shortest digits, not its binary expansion.
    EXPECT_EQ(Decimal::FromDouble(0.1)->ToText(), QStringLiteral("0.1"));
    EXPECT_EQ(Decimal::FromDouble(-1234.5)->ToText(), QStringLiteral("-1234.5"));
    EXPECT_FALSE(Decimal::FromDouble(std::nan("")));
    // 1e20 needs 21 whole digits and cannot be held.
    EXPECT_FALSE(Decimal::FromDouble(1e20));
    // A loose double comparison, since 18 significant digits cannot all survive in a double.
    EXPECT_DOUBLE_EQ(d.ToDouble(), 12345678901234.5678);
    // Compared exactly: 1 unit at scale 4 must give the same double as the literal 0.0001.
    EXPECT_EQ(Decimal({1, 4}).ToDouble(), 0.0001);
}

TEST(Decimal, InAVariantConvertsWhenAsked)
{
    const QVariant v = DecimalVariant({-123456789012345678LL, 4});
    EXPECT_TRUE(IsDecimal(v));
    EXPECT_FALSE(IsDecimal(QVariant(1.5)));
    EXPECT_EQ(v.toString(), QStringLiteral("-12345678901234.5678"));
    EXPECT_DOUBLE_EQ(v.toDouble(), -12345678901234.5678);
    // toLongLong rounds to the nearest whole number: .5678 takes -...234 to -...235.
    EXPECT_EQ(v.toLongLong(), -12345678901235LL);
    EXPECT_EQ(Decimal::FromVariant(v)->units, -123456789012345678LL);
    // An integer variant becomes a decimal at scale 0.
    EXPECT_EQ(Decimal::FromVariant(QVariant(qint64(7)))->ToText(), QStringLiteral("7"));
    EXPECT_EQ(Decimal::FromVariant(QVariant(QStringLiteral("3.25")))->ToText(), QStringLiteral("3.25"));
    // An invalid variant gives no decimal.
    EXPECT_FALSE(Decimal::FromVariant(QVariant()));
}

// --- the field classes -------------------------------------------------------------------

QString Localised(QString text)
{
    // Swaps "." for the locale's decimal separator; meant only for texts without grouping.
    return text.replace(u'.', DefaultFormatSettings().DecimalSeparator);
}

TEST(ExactDecimalFields, KeepTheDigitsAndGiveADoubleWhenAsked)
{
    testsupport::Application();
    TMemTable table;
    // For ftBCD the size is the number of decimals: Value() shows 4 of them ("0.1000" below).
    table.FieldDefs().Add(QStringLiteral("TUTAR"), ftBCD, 4);
    table.FieldDefs().Add(QStringLiteral("ORAN"), ftFMTBcd, 8);
    table.CreateDataSet();
    TField *tutar = table.FieldByName(QStringLiteral("TUTAR"));
    TField *oran = table.FieldByName(QStringLiteral("ORAN"));
    // Checking the class name proves the field factory made the exact-decimal classes rather than
    // a float field.
    EXPECT_STREQ(tutar->metaObject()->className(), "platform::TBCDField");
    EXPECT_STREQ(oran->metaObject()->className(), "platform::TFMTBCDField");

    table.Append();
    tutar->SetValue(DecimalVariant({123456789012345678LL, 4}));
    oran->SetAsString(Localised(QStringLiteral("1234567890.123456789")));
    table.Post();
    EXPECT_EQ(tutar->AsString(), Localised(QStringLiteral("12345678901234.5678")));
    EXPECT_EQ(tutar->Value().value<Decimal>().units, 123456789012345678LL);
    EXPECT_DOUBLE_EQ(tutar->AsFloat(), 12345678901234.5678);
    // 1234567890.123456789 has nine decimals; rounded to the field's eight it ends in ...12345679.
    EXPECT_EQ(oran->Value().toString(), QStringLiteral("1234567890.12345679")) << "rounded to the field's 8 decimals";

    table.Edit();
    // The double 0.1 is stored as exactly 0.1000, not as its binary expansion.
    tutar->SetAsFloat(0.1);
    oran->SetAsString(QStringLiteral("2.50"));
    table.Post();
    EXPECT_EQ(tutar->Value().toString(), QStringLiteral("0.1000"));
    // Value() keeps the field's scale, while AsString drops the trailing zeros.
    EXPECT_EQ(tutar->AsString(), Localised(QStringLiteral("0.1"))) << "trailing zeros are not shown";
    EXPECT_EQ(oran->AsString(), Localised(QStringLiteral("2.5")));
    // SetDisplayFormat belongs to TNumericField, hence the cast; the format controls DisplayText
    // only.
    qobject_cast<TNumericField *>(tutar)->SetDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(tutar->DisplayText(), Localised(QStringLiteral("0.10")));

    table.Edit();
    EXPECT_THROW(tutar->SetAsString(QStringLiteral("on iki")), EDatabaseError);
    // Cancel drops the edit that the refused text left open.
    table.Cancel();
}

// A value written with "," grouping and "." decimals as the current locale writes it.
QString Typed(const char *text)
{
    const TFormatSettings settings = DefaultFormatSettings();
    QString out;
    for (const char *p = text; *p; ++p)
        out += *p == ',' ? settings.ThousandSeparator : *p == '.' ? settings.DecimalSeparator : QChar::fromLatin1(*p);
    return out;
}

// What a clerk types into an amount field, grouped with the locale's separators: kept
// to the last digit, or refused with the field's conversion text.
TEST(ExactDecimalFields, TypedGroupedAmountsKeepEveryDigit)
{
    testsupport::Application();
    TMemTable table;
    table.FieldDefs().Add(QStringLiteral("TUTAR"), ftBCD, 4);
    table.CreateDataSet();
    TField *tutar = table.FieldByName(QStringLiteral("TUTAR"));
    // The display label is the name the refusal message uses below.
    tutar->SetDisplayLabel(QStringLiteral("Tutar"));
    // Typed cases round to the field's fixed 4 decimals instead of dropping a decimal as FromText
    // does: "1,234.56785" becomes 1234.5679. "-...477.58085" rounds to ...5809, past the minimum,
    // and is refused. "12.345.678" holds two decimal separators once Typed has run.
    const struct
    {
        const char *typed;
        const char *exact; // nullptr: refused
    } cases[] = {
        {"12,345,678,901,234.5679", "12345678901234.5679"},
        {"922,337,203,685,477.5807", "922337203685477.5807"},
        {"-922,337,203,685,477.5808", "-922337203685477.5808"},
        {"1,234.56785", "1234.5679"},
        {"0.0001", "0.0001"},
        {"922,337,203,685,477.5808", nullptr},
        {"-922,337,203,685,477.58085", nullptr},
        {"12.345.678", nullptr},
    };
    table.Append();
    for (const auto &c : cases) {
        const QString typed = Typed(c.typed);
        SCOPED_TRACE(typed.toStdString());
        // Resetting to 1 before each case keeps an earlier case's value from leaking into the
        // check that a refused text leaves the field unchanged.
        tutar->SetAsString(QStringLiteral("1"));
        if (c.exact) {
            tutar->SetAsString(typed);
            EXPECT_EQ(tutar->Value().toString(), QString::fromLatin1(c.exact));
            continue;
        }
        try {
            tutar->SetAsString(typed);
            ADD_FAILURE() << "accepted as " << tutar->Value().toString().toStdString();
        } catch (const EDatabaseError &e) {
            // The whole user message is compared, including the typed text and the field's label.
            EXPECT_EQ(e.UserMessage(), QStringLiteral("'%1', 'Tutar' alanı için geçerli bir sayı değil.").arg(typed));
        }
        EXPECT_EQ(tutar->Value().toString(), QStringLiteral("1.0000")) << "a refused value leaves the field";
    }
    table.Cancel();
}

TEST(ExactDecimalFields, LocateMatchesTheExactValue)
{
    testsupport::Application();
    TMemTable table;
    table.FieldDefs().Add(QStringLiteral("TUTAR"), ftBCD, 4);
    table.FieldDefs().Add(QStringLiteral("ADI"), ftString, 10);
    table.CreateDataSet();
    table.AppendRecord({DecimalVariant({123456789012345678LL, 4}), QStringLiteral("bir")});
    table.AppendRecord({DecimalVariant({123456789012345680LL, 4}), QStringLiteral("iki")});
    table.AppendRecord({DecimalVariant({15, 1}), QStringLiteral("üç")});
    // Locate must match by value whatever the form: a decimal differing only in its last units,
    // exact text, the double 1.5 against 15 at scale 1, and 150 at scale 2.
    struct
    {
        QVariant want;
        const char *found; // nullptr: none
    } const cases[] = {
        {DecimalVariant({123456789012345680LL, 4}), "iki"},
        {QStringLiteral("12345678901234.5678"), "bir"},
        {QStringLiteral("12345678901234.5679"), nullptr},
        {1.5, "üç"},
        {DecimalVariant({150, 2}), "üç"},
    };
    for (const auto &c : cases) {
        table.First();
        // Empty options ask for an exact match.
        const bool found = table.Locate(QStringLiteral("TUTAR"), c.want, {});
        EXPECT_EQ(found, c.found != nullptr) << c.want.toString().toStdString();
        // The guard keeps a wrong match on a case expecting none from reading a null name.
        if (found && c.found)
            EXPECT_EQ(table.FieldByName(QStringLiteral("ADI"))->AsString(), QString::fromUtf8(c.found));
    }
}

// A typed amount through the roads a clerk's text takes under the program's locale:
// stored into an amount (BCD) and a float field by SetAsString, and found by Locate
// among rows that hold what a misreading would give.
class TypedAmount : public ::testing::TestWithParam<testsupport::TypedAmountCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_P(TypedAmount, IsStoredAndFoundAsTheLocaleReadsItOrRefused)
{
    const testsupport::TypedAmountCase &c = GetParam();
    // The locale the case names is made the default for this test, so SetAsString and Locate read
    // the text as that locale does.
    const testsupport::ScopedDefaultLocale locale(testsupport::LocaleOf(c));
    const QString typed = QString::fromLatin1(c.typed);
    // No exact value means the locale must refuse the text.
    const std::optional<Decimal> exact = c.exact ? Decimal::FromText(QString::fromLatin1(c.exact)) : std::nullopt;
    TMemTable table;
    table.FieldDefs().Add(QStringLiteral("TUTAR"), ftBCD, 4);
    table.FieldDefs().Add(QStringLiteral("ORAN"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("ADI"), ftString, 10);
    table.CreateDataSet();
    TField *tutar = table.FieldByName(QStringLiteral("TUTAR"));
    TField *oran = table.FieldByName(QStringLiteral("ORAN"));
    tutar->SetDisplayLabel(QStringLiteral("Tutar"));
    oran->SetDisplayLabel(QStringLiteral("Oran"));

    table.Append();
    // Both fields start at 7, so a refusal can be seen to leave each one as it was.
    tutar->SetAsString(QStringLiteral("7"));
    oran->SetAsString(QStringLiteral("7"));
    for (TField *field : {tutar, oran}) {
        SCOPED_TRACE(field->FieldName().toStdString());
        if (exact) {
            field->SetAsString(typed);
            if (field == tutar)
                EXPECT_EQ(Decimal::FromVariant(field->Value()), exact);
            else
                EXPECT_DOUBLE_EQ(field->AsFloat(), exact->ToDouble());
            continue;
        }
        try {
            field->SetAsString(typed);
            ADD_FAILURE() << "stored as " << field->Value().toString().toStdString();
        } catch (const EDatabaseError &e) {
            // The message names the field by its display label.
            EXPECT_EQ(e.UserMessage(), QStringLiteral("'%1', '%2' alanı için geçerli bir sayı değil.")
                                           .arg(typed, field->DisplayLabel()));
        }
        EXPECT_EQ(field->AsFloat(), 7) << "a refused text leaves the field";
    }
    // Cancel discards the appended row, leaving only the rows added below for Locate.
    table.Cancel();

    // Rows with what the separators misread would give, then the exact value.
    for (const char *misread : {"1.234", "1.23", "15", "12345", "1.5", "1234.567", "125", "1.23456"})
        table.AppendRecord({DecimalVariant(*Decimal::FromText(QString::fromLatin1(misread))),
                            QString::fromLatin1(misread).toDouble(), QStringLiteral("yanlış")});
    // The exact row exists only when the text is accepted; it is named "doğru".
    if (exact)
        table.AppendRecord({DecimalVariant(*exact), exact->ToDouble(), QStringLiteral("doğru")});
    for (const char *field : {"TUTAR", "ORAN"}) {
        table.First();
        // The typed string itself is the search value, so Locate must read it as the locale does.
        const bool found = table.Locate(QString::fromLatin1(field), typed, {});
        // A refused text must find nothing, although the misread rows are present.
        EXPECT_EQ(found, exact.has_value()) << field;
        if (found)
            EXPECT_EQ(table.FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("doğru")) << field;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedAmount, ::testing::ValuesIn(testsupport::kTypedAmounts),
                         [](const auto &info) { return std::string(info.param.what); });

// --- every engine ---------------------------------------------------------------------------

struct AmountCase
{
    const char *text;  // the exact value of column A, NUMERIC(18,4)
    const char *ratio; // column B, NUMERIC(18,8)
    const char *small; // column C, NUMERIC(4,2)
    bool fifteenDigits; // each value has at most 15 significant digits
};

const AmountCase kAmounts[] = {
    {"12345678901234.5678", "1234567890.12345678", "12.34", false},
    {"-12345678901234.5678", "-0.00000001", "-99.99", false},
    {"99999999999999.9999", "9999999999.99999999", "0.01", false},
    {"12345678901.2345", "1234567.12345678", "-0.07", true},
    {"-0.0003", "0.10000001", "99.99", true},
    {"0.0001", "0.00000000", "0.00", true},
};

// One table without a primary key: rows are found again by every old value, the
// amounts among them, so an inexact amount would not find its row. Amounts are bound
// as decimals, ratios as text, the small ones as doubles.
void ExactDecimalsRoundTrip(TADConnection &connection, bool fullDigits)
{
    std::vector<AmountCase> amounts;
    for (const AmountCase &c : kAmounts)
        if (fullDigits || c.fifteenDigits)
            amounts.push_back(c);
    connection.ExecSQL(QStringLiteral("CREATE TABLE TUTARLAR (ADI VARCHAR(10), A NUMERIC(18,4), B NUMERIC(18,8), "
                                      "C NUMERIC(4,2))"));
    for (size_t i = 0; i < amounts.size(); ++i) {
        const AmountCase &c = amounts[i];
        // ADI is the row's index as text, so ORDER BY ADI keeps insert order only while there are
        // fewer than ten rows; kAmounts has six. A is bound as a decimal, B as text and C as a
        // double, covering three binding paths.
        connection.ExecSQL(QStringLiteral("INSERT INTO TUTARLAR VALUES (:ADI, :A, :B, :C)"),
                           {QString::number(i), DecimalVariant(*Decimal::FromText(QString::fromLatin1(c.text))),
                            QString::fromLatin1(c.ratio), QString::fromLatin1(c.small).toDouble()});
    }
    // Commits only when a transaction is open, so the query below sees the inserted rows.
    if (connection.InTransaction())
        connection.Commit();

    TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT ADI, A, B, C FROM TUTARLAR ORDER BY ADI"));
    query.Open();
    ASSERT_STREQ(query.FieldByName(QStringLiteral("A"))->metaObject()->className(), "platform::TBCDField");
    ASSERT_STREQ(query.FieldByName(QStringLiteral("B"))->metaObject()->className(), "platform::TFMTBCDField");
    // The A field's size is the column's scale of 4.
    ASSERT_EQ(query.FieldByName(QStringLiteral("A"))->Size(), 4);
    for (size_t i = 0; i < amounts.size(); ++i) {
        const AmountCase &c = amounts[i];
        SCOPED_TRACE(c.text);
        ASSERT_FALSE(query.Eof());
        // Value().toString keeps the column's scale, so B's zero comes back as "0.00000000".
        EXPECT_EQ(query.FieldByName(QStringLiteral("A"))->Value().toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(query.FieldByName(QStringLiteral("B"))->Value().toString(), QString::fromLatin1(c.ratio));
        EXPECT_EQ(query.FieldByName(QStringLiteral("C"))->Value().toString(), QString::fromLatin1(c.small));
        // Another column changes: the row is found by its exact amounts.
        query.Edit();
        query.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("x") + QString::number(i));
        query.Post();
        query.Next();
    }
    query.First();
    // The first amount, given as text, must find the row renamed x0.
    EXPECT_TRUE(query.Locate(QStringLiteral("A"), QString::fromLatin1(amounts.front().text), {}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("x0"));
    query.Close();
    // Closing and committing lets the reopened query read what was stored, not cached fields.
    if (connection.InTransaction())
        connection.Commit();
    // What the table holds now, read afresh: the amounts unchanged, the names new.
    query.Open();
    for (size_t i = 0; i < amounts.size(); ++i) {
        // The names read as x0, x1 and onward in order, showing that each Post changed exactly its
        // own row.
        EXPECT_EQ(query.FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("x") + QString::number(i));
        EXPECT_EQ(query.FieldByName(QStringLiteral("A"))->Value().toString(), QString::fromLatin1(amounts[i].text));
        query.Next();
    }
    EXPECT_TRUE(query.Eof());
}

// The embedded fixture database and a data-layer connection on it.
struct EmbeddedFirebird
{
    testsupport::FirebirdTestDatabase db;
    TADConnection connection;

    // False when the database could not be made.
    bool Open()
    {
        testsupport::Application();
        // When the fixture database failed, Open returns before touching the connection.
        if (!db.Ok())
            return false;
        connection.SetParams(db.EngineParams());
        connection.Open();
        return true;
    }
};

TEST(ExactDecimals, Firebird)
{
    EmbeddedFirebird firebird;
    if (!firebird.Open())
        FIREBIRD_FIXTURE_FAILED(firebird.db.Error());
    // Firebird takes every amount, including those with more than 15 significant digits.
    ExactDecimalsRoundTrip(firebird.connection, true);
    firebird.connection.Close();
    QStringList stored;
    for (const AmountCase &c : kAmounts)
        stored << QString::fromLatin1(c.text);
    // The rows come back in insert order with all kAmounts texts, which matches because Firebird
    // received every case.
    EXPECT_EQ(firebird.db.IsqlValues(QStringLiteral("SELECT A FROM TUTARLAR ORDER BY ADI;")), stored);
}

// The limits of NUMERIC(18,4) and DECIMAL(18,2) (nineteen digits), typed as a clerk
// types them, in a table without a key: set, posted, read back, found by Locate and
// edited, each edit finding its row by the exact old amounts.
struct LimitCase
{
    const char *what;
    const char *amount;      // typed into A, NUMERIC(18,4) ("," groups, "." decimals)
    const char *amountExact; // what A holds
    const char *price;       // typed into D, DECIMAL(18,2)
    const char *priceExact;
};

// The limits are the qint64 range: 922337203685477.5807 is 9223372036854775807 units at scale 4,
// and 92233720368547758.07 is the same number at scale 2. "more_decimals_round" rounds half away
// from zero: 1.23455 becomes 1.2346 and -2.005 becomes -2.01. A typed "0" is held at the column's
// scale.
const LimitCase kLimits[] = {
    {"highest", "922,337,203,685,477.5807", "922337203685477.5807", "92,233,720,368,547,758.07",
     "92233720368547758.07"},
    {"lowest", "-922,337,203,685,477.5808", "-922337203685477.5808", "-92,233,720,368,547,758.08",
     "-92233720368547758.08"},
    {"grouped_eighteen_digits", "12,345,678,901,234.5679", "12345678901234.5679", "0.01", "0.01"},
    {"more_decimals_round", "1.23455", "1.2346", "-2.005", "-2.01"},
    {"smallest_steps", "-0.0001", "-0.0001", "-0.01", "-0.01"},
    {"zero", "0", "0.0000", "0", "0.00"},
};

TEST(ExactDecimals, FirebirdLimitsTypedKeylessEditAndLocate)
{
    EmbeddedFirebird firebird;
    if (!firebird.Open())
        FIREBIRD_FIXTURE_FAILED(firebird.db.Error());
    TADConnection &connection = firebird.connection;
    connection.ExecSQL(QStringLiteral("CREATE TABLE KASA (ADI VARCHAR(10), A NUMERIC(18,4), D DECIMAL(18,2))"));
    if (connection.InTransaction())
        connection.Commit();

    TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT ADI, A, D FROM KASA ORDER BY ADI"));
    query.Open();
    TField *adi = query.FieldByName(QStringLiteral("ADI"));
    TField *a = query.FieldByName(QStringLiteral("A"));
    TField *d = query.FieldByName(QStringLiteral("D"));
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        const LimitCase &c = kLimits[i];
        SCOPED_TRACE(c.what);
        // Each row is appended with its index as the name and both amounts typed in the current
        // locale.
        query.Append();
        adi->SetAsString(QString::number(i));
        a->SetAsString(Typed(c.amount));
        d->SetAsString(Typed(c.price));
        query.Post();
    }
    if (connection.InTransaction())
        connection.Commit();
    // Read afresh: the fields are made again.
    query.Close();
    query.Open();
    adi = query.FieldByName(QStringLiteral("ADI"));
    a = query.FieldByName(QStringLiteral("A"));
    d = query.FieldByName(QStringLiteral("D"));
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        const LimitCase &c = kLimits[i];
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(a->Value().toString(), QString::fromLatin1(c.amountExact));
        EXPECT_EQ(d->Value().toString(), QString::fromLatin1(c.priceExact));
        // Another column changes: the keyless row is found by its exact amounts.
        query.Edit();
        adi->SetAsString(QStringLiteral("x") + QString::number(i));
        // A throw from Post here would mean the keyless row was not found by its old amounts.
        EXPECT_NO_THROW(query.Post());
        // The amount set to another value and back to the limit typed again: each
        // change finds the row by the amounts the one before stored.
        for (const QString &typed : {Typed("1"), Typed(c.amount)}) {
            query.Edit();
            a->SetAsString(typed);
            EXPECT_NO_THROW(query.Post());
        }
        // After the round trip the field must show the limit's exact digits again.
        EXPECT_EQ(a->Value().toString(), QString::fromLatin1(c.amountExact));
        query.Next();
    }
    // Found again by the exact amount, as a decimal and as text typed either way; the
    // "." of program texts only where the locale cannot take it for grouping (a whole
    // part of up to three digits before four decimals is "1.2346", grouped wrongly,
    // under Turkish).
    const bool pointGroups = DefaultFormatSettings().ThousandSeparator == u'.';
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        const LimitCase &c = kLimits[i];
        SCOPED_TRACE(c.what);
        const QString exact = QString::fromLatin1(c.amountExact);
        // The number of whole digits before the point, not counting a minus sign: "-0.0001" gives
        // 2 - 1 = 1, while "922337203685477.5807" gives 15.
        const qsizetype wholeDigits = exact.indexOf(u'.') - (exact.startsWith(u'-') ? 1 : 0);
        const bool readAsGrouping = pointGroups && wholeDigits <= 3;
        // Three search values: the decimal itself, program text with ".", and the text as the
        // locale types it.
        const QVariant wants[] = {DecimalVariant(*Decimal::FromText(exact)), QVariant(exact),
                                  QVariant(Typed(c.amountExact))};
        for (const QVariant &want : wants) {
            // Each search starts from the last row, so a match cannot rely on the cursor already
            // being on the row.
            query.Last();
            // The program-text entry is recognised by its address in the array; under Turkish
            // "0.0000" reads as grouping and must find nothing.
            if (readAsGrouping && &want == &wants[1]) {
                EXPECT_FALSE(query.Locate(QStringLiteral("A"), want, {})) << want.toString().toStdString();
                continue;
            }
            ASSERT_TRUE(query.Locate(QStringLiteral("A"), want, {})) << want.toString().toStdString();
            EXPECT_EQ(adi->AsString(), QStringLiteral("x") + QString::number(i));
        }
    }
    // One past each limit is refused with the field's conversion text, the row kept.
    query.First();
    query.Edit();
    // One past the maximum and one past the minimum of A, and one past the maximum of D, each
    // typed with the locale's separators.
    for (const auto &[field, typed] : {std::pair{a, Typed("922,337,203,685,477.5808")},
                                      std::pair{a, Typed("-922,337,203,685,477.5809")},
                                      std::pair{d, Typed("92,233,720,368,547,758.08")}}) {
        try {
            field->SetAsString(typed);
            ADD_FAILURE() << typed.toStdString() << " accepted";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.UserMessage(),
                      QStringLiteral("'%1', '%2' alanı için geçerli bir sayı değil.").arg(typed, field->FieldName()));
        }
    }
    // Cancel leaves the first row as it was stored.
    query.Cancel();
    query.Close();
    // Bound past the column's limit, a double or a decimal is refused, not wrapped.
    for (const QVariant &past : {QVariant(1e16), DecimalVariant({std::numeric_limits<qint64>::max(), 3})})
        EXPECT_THROW(connection.ExecSQL(QStringLiteral("INSERT INTO KASA (ADI, A) VALUES ('y', :A)"), {past}),
                     EDatabaseError)
            << past.toString().toStdString();
    if (connection.InTransaction())
        connection.Commit();
    connection.Close();

    QStringList stored;
    for (size_t i = 0; i < std::size(kLimits); ++i)
        stored << QStringLiteral("x") + QString::number(i) << QString::fromLatin1(kLimits[i].amountExact)
               << QString::fromLatin1(kLimits[i].priceExact);
    EXPECT_EQ(firebird.db.IsqlValues(QStringLiteral("SELECT ADI, A, D FROM KASA ORDER BY ADI;")), stored);
}

TEST(ExactDecimals, SQLite)
{
    testsupport::Application();
    QTemporaryDir dir;
    TADConnection connection;
    // The database file sits in a temporary directory that QTemporaryDir removes when it goes out
    // of scope.
    connection.SetParams({QStringLiteral("DriverId=SQLite"), QStringLiteral("Database=") + dir.filePath(QStringLiteral("t.db"))});
    connection.Open();
    // Only the cases of at most 15 significant digits are used, since the SQLite store keeps
    // fractions as doubles.
    ExactDecimalsRoundTrip(connection, false);
    // A whole amount is stored as an integer, a fraction of up to 15 digits as the
    // double that reads back as the same digits.
    connection.ExecSQL(QStringLiteral("DELETE FROM TUTARLAR"));
    // 1234567890120000 units at scale 4 is 123456789012.0000, a whole number, so it is stored as
    // an integer.
    connection.ExecSQL(QStringLiteral("INSERT INTO TUTARLAR (ADI, A) VALUES ('t', :A)"), {DecimalVariant({1234567890120000LL, 4})});
    // 1234567890.1234 has a fraction of 14 digits, so it is stored as a double.
    connection.ExecSQL(QStringLiteral("INSERT INTO TUTARLAR (ADI, A) VALUES ('u', :A)"), {DecimalVariant({12345678901234LL, 4})});
    EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT typeof(A) FROM TUTARLAR WHERE ADI='t'")).toString(),
              QStringLiteral("integer"));
    TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT A FROM TUTARLAR ORDER BY ADI"));
    query.Open();
    // Row 't' comes first by name and reads back with the column's four decimals.
    EXPECT_EQ(query.FieldByName(QStringLiteral("A"))->Value().toString(), QStringLiteral("123456789012.0000"));
    query.Next();
    EXPECT_EQ(query.FieldByName(QStringLiteral("A"))->Value().toString(), QStringLiteral("1234567890.1234"));
}

} // namespace
