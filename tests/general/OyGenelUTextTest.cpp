/*
 * Table-driven GoogleTest checks of TOyGenelCmp's text helpers: flags and numbers read from
 * strings and QVariants, named blocks stored inside multi-line text, splitting, colours, bytes,
 * and a search score that ranks lists. Each table row carries a label that SCOPED_TRACE attaches
 * to failures, so one loop reports which row broke. Fixtures that touch number formatting set
 * TStr's format locale in SetUp and reset it in TearDown, so one test's separator never leaks into
 * the next. The parameterised suite repeats its checks under a Turkish locale and the C locale.
 * Failed conversions are expected as platform::ConvertError exceptions.
 */
#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "HelperOyStr.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QVariant>

#include <optional>

namespace {

// --- flags from texts ------------------------------------------------------------------

struct BooleanCase
{
    // Label given to SCOPED_TRACE so a failing row names itself in the test output.
    const char *what;
    const char16_t *str;
    const char16_t *trueStr;
    const char16_t *falseStr;
    bool defaultValue;
    bool expected;
};

// Rows cover an exact match and the fallback to defaultValue when neither text matches. Matching
// is case-sensitive, so "evet" and "hayir" match neither "Evet" nor "Hayir" and give the default
// true. The true text is checked first when both texts are equal, and an empty input matches an
// empty false text.
const BooleanCase kBooleanCases[] = {
    {"true_text", u"E", u"E", u"H", false, true},
    {"false_text", u"H", u"E", u"H", true, false},
    {"neither_gives_default_true", u"X", u"E", u"H", true, true},
    {"neither_gives_default_false", u"X", u"E", u"H", false, false},
    {"case_matters", u"evet", u"Evet", u"Hayir", true, true},
    {"case_matters_for_false", u"hayir", u"Evet", u"Hayir", true, true},
    {"true_wins_when_both_equal", u"1", u"1", u"1", false, true},
    {"empty_matches_empty", u"", u"1", u"", true, false},
};

TEST(OyGenelUText, StrToBoolean)
{
    for (const BooleanCase &c : kBooleanCases) {
        SCOPED_TRACE(c.what);
        // Each row's UTF-16 literals become QStrings before the call, so the comparison runs on
        // the exact characters in the table.
        EXPECT_EQ(TOyGenelCmp::StrToBoolean(QString::fromUtf16(c.str), QString::fromUtf16(c.trueStr),
                                            QString::fromUtf16(c.falseStr), c.defaultValue),
                  c.expected);
    }
}

// --- variants as whole numbers -------------------------------------------------------------

struct IntegerCase
{
    const char *what;
    // QVariant() is invalid, while a QVariant built from a QMetaType alone is valid but null; the
    // table checks that both give the default.
    QVariant value;
    std::optional<int> expected; // none: a conversion error
};

class VarToIntegerTest : public ::testing::Test
{
protected:
    // The US English locale makes the point the decimal separator for the fraction rows. TearDown
    // restores the normal locale, so the next test starts from the same state.
    void SetUp() override { TStr::SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { TStr::ResetFormatLocale(); }
};

TEST_F(VarToIntegerTest, ConvertsOrRaises)
{
    // Rows that do not raise use 77 as the default, so a default result can be told apart from a
    // parsed number. Fractions round half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. true
    // gives -1, and 10000000000 is above 2147483647, so it raises instead of wrapping. -2147483647
    // - 1 spells the int minimum without a literal that overflows int.
    const IntegerCase cases[] = {
        {"invalid_gives_default", QVariant(), 77},
        {"null_gives_default", QVariant(QMetaType(QMetaType::QString)), 77},
        {"empty_text_gives_default", QVariant(QString()), 77},
        {"blank_text_gives_default", QVariant(QStringLiteral("   ")), 77},
        {"decimal_text", QVariant(QStringLiteral("12")), 12},
        {"leading_blanks_and_sign", QVariant(QStringLiteral("  -7")), -7},
        {"dollar_hexadecimal", QVariant(QStringLiteral("$1F")), 31},
        {"c_hexadecimal", QVariant(QStringLiteral("0x10")), 16},
        {"fraction_text_rounds_to_even_down", QVariant(QStringLiteral("2.5")), 2},
        {"fraction_text_rounds_to_even_up", QVariant(QStringLiteral("3.5")), 4},
        {"double_rounds_to_even", QVariant(-2.5), -2},
        {"double_rounds_near", QVariant(7.6), 8},
        {"integer", QVariant(42), 42},
        {"long_long_in_range", QVariant(qlonglong(-2147483648LL)), -2147483647 - 1},
        {"true_is_all_bits", QVariant(true), -1},
        {"false_is_zero", QVariant(false), 0},
        {"letters_raise", QVariant(QStringLiteral("abc")), std::nullopt},
        {"trailing_letters_raise", QVariant(QStringLiteral("12abc")), std::nullopt},
        {"too_large_long_long_raises", QVariant(qlonglong(10000000000LL)), std::nullopt},
        {"too_large_text_raises", QVariant(QStringLiteral("99999999999")), std::nullopt},
        {"too_large_double_raises", QVariant(3e10), std::nullopt},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional means the row expects a ConvertError instead of a value.
        if (c.expected)
            EXPECT_EQ(TOyGenelCmp::VarToInteger(c.value, 77), *c.expected);
        else
            EXPECT_THROW(TOyGenelCmp::VarToInteger(c.value, 77), platform::ConvertError);
    }
}

TEST_F(VarToIntegerTest, FractionTextFollowsTheUsersSeparator)
{
    // Under German the comma is the separator, so "7,6" rounds to 8 and "7.6" no longer parses and
    // raises. The fixture's TearDown still resets the locale.
    TStr::SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TOyGenelCmp::VarToInteger(QStringLiteral("7,6"), 0), 8);
    EXPECT_THROW(TOyGenelCmp::VarToInteger(QStringLiteral("7.6"), 0), platform::ConvertError);
}

// --- named blocks --------------------------------------------------------------------

struct BlockCase
{
    const char *what;
    const char16_t *value;
    const char16_t *part;    // StringGetPart of "X"
    const char16_t *deleted; // StringDeletePart of "X"
};

// Blocks are whole lines "<[name]>" and "</[name]>". The part is the lines between them, joined
// with CRLF and with no trailing break. Deleting returns the remaining lines, each ending in CRLF,
// so even text with no block gains a final CRLF: "a\r\nb" becomes "a\r\nb\r\n". Names match
// without case and a bare LF also ends a line. A marker with a leading blank is not recognised.
// Only the first matching block is read or removed.
const BlockCase kBlockCases[] = {
    {"block_in_the_middle", u"a\r\n<[X]>\r\nb\r\nc\r\n</[X]>\r\nd", u"b\r\nc", u"a\r\nd\r\n"},
    {"names_ignore_case_and_lf_lines", u"<[x]>\nb\n</[X]>\n", u"b", u""},
    {"no_block", u"a\r\nb", u"", u"a\r\nb\r\n"},
    {"empty_block", u"<[X]>\r\n</[X]>", u"", u""},
    {"start_without_end", u"<[X]>\r\nb", u"", u"<[X]>\r\nb\r\n"},
    // An end line alone belongs to no block: nothing is read and nothing removed.
    {"end_without_start", u"p\r\n</[X]>\r\nq", u"", u"p\r\n</[X]>\r\nq\r\n"},
    {"end_before_start", u"</[X]>\r\nq\r\n<[X]>\r\nr", u"", u"</[X]>\r\nq\r\n<[X]>\r\nr\r\n"},
    {"end_before_start_then_block", u"</[X]>\r\n<[X]>\r\nr\r\n</[X]>\r\ns", u"r", u"</[X]>\r\ns\r\n"},
    {"first_of_two_blocks", u"<[X]>\r\n1\r\n</[X]>\r\n<[X]>\r\n2\r\n</[X]>", u"1", u"<[X]>\r\n2\r\n</[X]>\r\n"},
    {"whole_lines_only", u" <[X]>\r\nb\r\n</[X]>", u"", u" <[X]>\r\nb\r\n</[X]>\r\n"},
    {"other_block_untouched", u"<[Y]>\r\ny\r\n</[Y]>\r\n<[X]>\r\nx\r\n</[X]>", u"x", u"<[Y]>\r\ny\r\n</[Y]>\r\n"},
};

TEST(OyGenelUText, StringGetPartAndDeletePart)
{
    const QString name = QStringLiteral("X");
    for (const BlockCase &c : kBlockCases) {
        SCOPED_TRACE(c.what);
        const QString value = QString::fromUtf16(c.value);
        // Both calls receive the same input, so the read and delete results are checked
        // independently for each row.
        EXPECT_EQ(TOyGenelCmp::StringGetPart(value, name), QString::fromUtf16(c.part));
        EXPECT_EQ(TOyGenelCmp::StringDeletePart(value, name), QString::fromUtf16(c.deleted));
    }
}

struct SetPartCase
{
    const char *what;
    const char16_t *value;
    const char16_t *blockValue;
    const char16_t *expected;
};

// Setting removes an existing block of that name. It then appends the new block after the
// remaining lines, each closed with CRLF. An empty value still writes one empty line between the
// markers.
const SetPartCase kSetPartCases[] = {
    {"into_empty_text", u"", u"v", u"<[X]>\r\nv\r\n</[X]>\r\n"},
    {"existing_block_moves_to_the_end", u"<[X]>\r\nold\r\n</[X]>\r\nz", u"new", u"z\r\n<[X]>\r\nnew\r\n</[X]>\r\n"},
    {"multi_line_value", u"a", u"l1\r\nl2", u"a\r\n<[X]>\r\nl1\r\nl2\r\n</[X]>\r\n"},
    {"empty_value_keeps_an_empty_line", u"a", u"", u"a\r\n<[X]>\r\n\r\n</[X]>\r\n"},
    // A stray end line does not stop the block from being stored.
    {"stray_end_line", u"p\r\n</[X]>", u"v", u"p\r\n</[X]>\r\n<[X]>\r\nv\r\n</[X]>\r\n"},
};

TEST(OyGenelUText, StringSetPartStoresAndReadsBack)
{
    const QString name = QStringLiteral("X");
    for (const SetPartCase &c : kSetPartCases) {
        SCOPED_TRACE(c.what);
        // A round trip: what StringSetPart writes, StringGetPart must read back unchanged,
        // including multi-line and empty values.
        const QString stored = TOyGenelCmp::StringSetPart(QString::fromUtf16(c.value), name, QString::fromUtf16(c.blockValue));
        EXPECT_EQ(stored, QString::fromUtf16(c.expected));
        EXPECT_EQ(TOyGenelCmp::StringGetPart(stored, name), QString::fromUtf16(c.blockValue));
    }
}

// Replacing AYAR after DIGER was added moves AYAR behind DIGER and leaves only one AYAR block. The
// other block's value stays readable.
TEST(OyGenelUText, SetPartTwiceKeepsOneBlock)
{
    const QString name = QStringLiteral("AYAR");
    QString text = QStringLiteral("head");
    text = TOyGenelCmp::StringSetPart(text, name, QStringLiteral("1"));
    text = TOyGenelCmp::StringSetPart(text, QStringLiteral("DIGER"), QStringLiteral("d"));
    text = TOyGenelCmp::StringSetPart(text, name, QStringLiteral("2"));
    EXPECT_EQ(text, QStringLiteral("head\r\n<[DIGER]>\r\nd\r\n</[DIGER]>\r\n<[AYAR]>\r\n2\r\n</[AYAR]>\r\n"));
    EXPECT_EQ(TOyGenelCmp::StringGetPart(text, QStringLiteral("DIGER")), QStringLiteral("d"));
}


// --- further helpers: numbers, splitting, colours, array, search score ------------------

class TextLocaleTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // Both TStr's format locale and Qt's default locale take the parameter, so helpers that
        // read either one see the same separators.
        TStr::SetFormatLocale(QLocale(QString::fromLatin1(GetParam())));
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override
    {
        TStr::ResetFormatLocale();
        // Restores Qt's process-wide default to C, so later suites do not inherit tr_TR.
        QLocale::setDefault(QLocale::c());
    }
    // A number text with the user's decimal separator.
    static QString Num(const char *whole, const char *fraction)
    {
        // Builds a number from its parts, so the same test text uses a point under C and the
        // locale's own separator under tr_TR.
        return QLatin1String(whole) + TStr::DecimalSeparator() + QLatin1String(fraction);
    }
};

TEST_P(TextLocaleTest, IsNumericAcceptsWholeInt64TextsOnly)
{
    // Only whole numbers that fit qint64 count: 9223372036854775807 passes, one more fails, and
    // -9223372036854775808 passes. A leading blank is accepted but a trailing one is not, and "$"
    // marks hexadecimal.
    const struct
    {
        const char *what;
        const char *text;
        bool expected;
    } cases[] = {
        {"plain", "12", true},           {"leading_blank", " 12", true},
        {"trailing_blank", "12 ", false}, {"dollar_hex", "$1F", true},
        {"sign", "-9", true},             {"empty", "", false},
        {"fraction", "1.5", false},       {"int64_max", "9223372036854775807", true},
        {"beyond_int64", "9223372036854775808", false}, {"int64_min", "-9223372036854775808", true},
        {"letters", "12a", false},        {"sign_only", "-", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::IsNumeric(QString::fromLatin1(c.text)), c.expected);
    }
}

// Unlike VarToInteger, failures return the default instead of throwing: invalid, null and letter
// input all give 4.5. true converts to -1 here too.
TEST_P(TextLocaleTest, VarToFloatSwallowsFailures)
{
    EXPECT_DOUBLE_EQ(TOyGenelCmp::VarToFloat(QVariant(), 4.5), 4.5);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::VarToFloat(QVariant(QMetaType(QMetaType::Double)), 4.5), 4.5);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::VarToFloat(QVariant(QStringLiteral("abc")), 4.5), 4.5);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::VarToFloat(QVariant(Num("2", "25")), 0), 2.25);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::VarToFloat(QVariant(7), 0), 7);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::VarToFloat(QVariant(true), 0), -1);
}

TEST_P(TextLocaleTest, VarToLargeintKeepsAll64Bits)
{
    EXPECT_EQ(TOyGenelCmp::VarToLargeint(QVariant(), 5), 5);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so an exact match shows
    // that text and qlonglong input keep every bit.
    EXPECT_EQ(TOyGenelCmp::VarToLargeint(QVariant(QStringLiteral("9007199254740993")), 0), 9007199254740993LL);
    EXPECT_EQ(TOyGenelCmp::VarToLargeint(QVariant(qlonglong(-9007199254740993LL)), 0), -9007199254740993LL);
    EXPECT_EQ(TOyGenelCmp::VarToLargeint(QVariant(Num("2", "5")), 0), 2);
    EXPECT_EQ(TOyGenelCmp::VarToLargeint(QVariant(3.5), 0), 4);
    EXPECT_THROW(TOyGenelCmp::VarToLargeint(QVariant(QStringLiteral("x1")), 0), platform::ConvertError);
    // An empty string raises here, whereas VarToInteger returned its default for it. Values at or
    // beyond 2^63, whether double or unsigned, also raise.
    EXPECT_THROW(TOyGenelCmp::VarToLargeint(QVariant(QString()), 0), platform::ConvertError);
    EXPECT_THROW(TOyGenelCmp::VarToLargeint(QVariant(1e19), 0), platform::ConvertError);
    EXPECT_THROW(TOyGenelCmp::VarToLargeint(QVariant(qulonglong(1) << 63), 0), platform::ConvertError);
}

TEST_P(TextLocaleTest, StringListExtendedSortIsNumericAndStable)
{
    // Entries sort by numeric value: the locale-formatted 2.5 falls between 2 and 10. "10" and
    // "010" compare equal and keep their input order, which shows the sort is stable.
    QStringList list{QStringLiteral("10"), Num("2", "5"), QStringLiteral("-3"), QStringLiteral("2"),
                     QStringLiteral("010")};
    TOyGenelCmp::StringListExtendedSort(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("-3"), QStringLiteral("2"), Num("2", "5"),
                                 QStringLiteral("10"), QStringLiteral("010")}));
    QStringList bad{QStringLiteral("1"), QStringLiteral("abc")};
    // A non-numeric entry raises, and the next check requires the list to be left in its original
    // order.
    EXPECT_THROW(TOyGenelCmp::StringListExtendedSort(bad), platform::ConvertError);
    EXPECT_EQ(bad, (QStringList{QStringLiteral("1"), QStringLiteral("abc")})) << "a failed sort keeps the list";
}

TEST_P(TextLocaleTest, SearchScoreListRanksAndKeepsItemsWhole)
{
    const QStringList source{QStringLiteral("xyz"), QStringLiteral("ABC=1"), QStringLiteral("a_c"),
                             QStringLiteral("abc"), QStringLiteral("istanbul")};
    const QVariantList objects{1, 2, 3, 4, 5};
    QStringList ranked;
    QVariantList rankedObjects;
    // Passing objects and rankedObjects reorders the parallel object list together with the items.
    // The two zeros turn off the minimum score and the count limit that later calls use.
    TOyGenelCmp::StringSearchScoreList(source, ranked, QStringLiteral("ac"), 0, 0, &objects, &rankedObjects);
    // ABC=1, a_c and abc score 125 (A first: 1 + 1, C two on: 0.5), istanbul 50, xyz 0.
    EXPECT_EQ(ranked, (QStringList{QStringLiteral("ABC=1"), QStringLiteral("a_c"), QStringLiteral("abc"),
                                   QStringLiteral("istanbul"), QStringLiteral("xyz")}))
        << "best first, ties in source order, an item holding = whole";
    // ASSERT stops here if the sizes differ, so the index loop below never reads past
    // rankedObjects.
    ASSERT_EQ(rankedObjects.size(), ranked.size());
    // Each ranked object must be the one at its item's source position; the source items are
    // distinct, so indexOf finds exactly one.
    for (int i = 0; i < ranked.size(); ++i)
        EXPECT_EQ(rankedObjects.at(i), objects.at(source.indexOf(ranked.at(i)))) << "objects follow their items";

    // aMinScore 50 with a best of 125: only items scoring at least 62.5 stay.
    EXPECT_EQ(TOyGenelCmp::StringSearchScoreList(source, QStringLiteral("ac"), 50, 0),
              (QStringList{QStringLiteral("ABC=1"), QStringLiteral("a_c"), QStringLiteral("abc")}));
    // A best below 100 still measures against 100: 60 percent of 100 drops istanbul's 50.
    EXPECT_EQ(TOyGenelCmp::StringSearchScoreList({QStringLiteral("istanbul"), QStringLiteral("xyz")},
                                                 QStringLiteral("ac"), 60, 0),
              QStringList());
    // A limit of 2 keeps the first two of the three items tied at 125, in source order.
    EXPECT_EQ(TOyGenelCmp::StringSearchScoreList(source, QStringLiteral("ac"), 0, 2),
              (QStringList{QStringLiteral("ABC=1"), QStringLiteral("a_c")}));
}

// Each TEST_P body runs twice, once under tr_TR and once under C.
INSTANTIATE_TEST_SUITE_P(Locales, TextLocaleTest, ::testing::Values("tr_TR", "C"));

TEST(OyGenelUText, SearchScoreBase)
{
    // Scores are percentages: the points for each search character are summed, divided by the
    // search length and multiplied by 100. An empty search gives 100 and no match gives 0.
    const struct
    {
        const char *what;
        const char16_t *source;
        const char16_t *search;
        double expected;
    } cases[] = {
        {"empty_search", u"ABC", u"", 100},
        {"first_and_two_apart", u"ABC", u"AC", 125},                 // (1 + 1 + 0.5) / 2
        {"adjacent_from_start", u"ABC", u"AB", 150},                 // (2 + 1) / 2
        {"missing_character_adds_nothing", u"ABC", u"AX", 100},      // (1 + 1) / 2
        {"word_start_bonus", u"XX YZ", u"Y", 200},                   // 1 + blank before
        {"blank_counts_one", u"A B", u"A B", (2 + 2 + 1.0) * 100 / 3}, // A 2, blank 1, B 1 + 1
        {"not_found", u"ABC", u"Q", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(TOyGenelCmp::StringSearchScoreBase(QString::fromUtf16(c.source), QString::fromUtf16(c.search)),
                         c.expected);
    }
}

TEST(OyGenelUText, SplitString)
{
    // Every delimiter character splits the text and empty parts are kept, so n delimiters give n+1
    // parts. The exception is an empty text, which gives an empty list rather than one empty part.
    const struct
    {
        const char *what;
        const char *text;
        const char *delimiters;
        QStringList expected;
    } cases[] = {
        {"empty_middle_part", "a,,b", ",", {"a", "", "b"}},
        {"two_delimiters", "a;b,c", ",;", {"a", "b", "c"}},
        {"empty_text", "", ",", {}},
        {"only_delimiter", ",", ",", {"", ""}},
        {"no_delimiter_found", "abc", ";", {"abc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::SplitString(QString::fromLatin1(c.text), QString::fromLatin1(c.delimiters)), c.expected);
    }
}

TEST(OyGenelUText, FlagsColoursAndEmptyTexts)
{
    EXPECT_EQ(TOyGenelCmp::BooleanToStr(true, QStringLiteral("E"), QStringLiteral("H")), QStringLiteral("E"));
    EXPECT_EQ(TOyGenelCmp::BooleanToStr(false, QStringLiteral("E"), QStringLiteral("H")), QStringLiteral("H"));
    EXPECT_EQ(TOyGenelCmp::BooleanToInt(true, 5, 9), 5);
    EXPECT_EQ(TOyGenelCmp::BooleanToInt(false, 5, 9), 9);
    // Matching the true value gives true and matching the false value gives false. Any other
    // number, such as 7, falls back to the default.
    EXPECT_TRUE(TOyGenelCmp::IntToBoolean(5, 5, 9, false));
    EXPECT_FALSE(TOyGenelCmp::IntToBoolean(9, 5, 9, true));
    EXPECT_TRUE(TOyGenelCmp::IntToBoolean(7, 5, 9, true));

    // Colours keep red in the low byte, so 0x123456 becomes #563412 with its three bytes reversed.
    // Bits above the low 24 are ignored, as 0xFF00000F shows.
    const struct
    {
        qint64 colour;
        const char *html;
    } colours[] = {{0x0000FF, "#FF0000"}, {0xFF0000, "#0000FF"}, {0x00FF00, "#00FF00"}, {0x123456, "#563412"},
                   {0, "#000000"},        {0xFF00000F, "#0000FF"}};
    for (const auto &c : colours)
        EXPECT_EQ(TOyGenelCmp::ColorToHTML(c.colour), QLatin1String(c.html)) << c.colour;

    // Spaces, tabs and line breaks all count as empty, and so does a null string.
    EXPECT_TRUE(TOyGenelCmp::StringEmpty(QStringLiteral(" \t\r\n ")));
    EXPECT_TRUE(TOyGenelCmp::StringEmpty(QString()));
    EXPECT_FALSE(TOyGenelCmp::StringEmpty(QStringLiteral(" x ")));

    // UTF-8 is used when no encoding is named. A named single-byte code page decodes byte by byte,
    // and an unknown encoding name raises ConvertError.
    EXPECT_EQ(TOyGenelCmp::BytesToString(QByteArray("\xc3\xa7\xc4\xb1")), QString::fromUtf16(u"çı"));
    EXPECT_EQ(TOyGenelCmp::BytesToString(QByteArray("\xfd"), QStringLiteral("ISO-8859-9")), QString::fromUtf16(u"ı"));
    EXPECT_THROW(TOyGenelCmp::BytesToString(QByteArray("x"), QStringLiteral("no-such-encoding")),
                 platform::ConvertError);
}

// With false as the third argument, only empty slots are filled, in order, and taken slots are
// skipped.
TEST(OyGenelUText, SetStringArrayYuzFillsFreeSlots)
{
    TStringArrayYuz array;
    array[0] = QStringLiteral("a");
    array[1] = QStringLiteral("b");
    array[3] = QStringLiteral("d");
    TOyGenelCmp::SetStringArrayYuz(array, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, false);
    EXPECT_EQ(array[2], QStringLiteral("x"));
    EXPECT_EQ(array[3], QStringLiteral("d")) << "a taken slot is skipped";
    EXPECT_EQ(array[4], QStringLiteral("y"));
    EXPECT_EQ(array[5], QStringLiteral("z"));

    QStringList many;
    for (int i = 0; i < 105; ++i)
        many << QString::number(i);
    // With true as the third argument, writing starts at slot 0 over the earlier a, b and d. Of
    // the 105 values only slots 0 through 99 are filled, and the last five are dropped.
    TOyGenelCmp::SetStringArrayYuz(array, many, true);
    EXPECT_EQ(array[0], QStringLiteral("0"));
    EXPECT_EQ(array[99], QStringLiteral("99")) << "values past the hundredth are dropped";
}

} // namespace
