/*
 * Tests the version helpers on TVersiyonRec. ParseVersiyon splits dotted text into major, minor,
 * release and an optional fourth beta part, and joins the digits of the first three parts into
 * FVersiyonInt; the other helpers read that record. The parse table runs as a parameterised suite
 * with one named test per row. It pins the edge cases: too few or empty parts, stray letters,
 * blanks and 32-bit overflow, with failed parses leaving every number at zero.
 */
#include "HelperOyVersion.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char *what;
    const char16_t *text;
    // versiyonInt is the digit text of the first three parts joined as written, not a weighted
    // sum. So 26.2.1 gives 2621 while 26.02.01 gives 260201.
    quint32 versiyonInt, major, minor, release, beta;
    const char16_t *shown;
};

// 4294.96.7295 joins to 4294967295, the largest quint32. 4294.96.7296 joins one past it and drops
// the whole parse, whereas an oversized beta loses only the beta.
const ParseCase kParseCases[] = {
    {"two-digit parts", u"26.02.01", 260201, 26, 2, 1, 0, u"s26.02.01"},
    {"beta part", u"26.02.01.3", 260201, 26, 2, 1, 3, u"s26.02.01 (Beta-3)"},
    {"two parts are no version", u"26.02", 0, 0, 0, 0, 0, u"s0.00.00"},
    {"letters count only their digits", u"v26.02.01", 260201, 26, 2, 1, 0, u"s26.02.01"},
    {"single digits join shorter", u"26.2.1", 2621, 26, 2, 1, 0, u"s26.02.01"},
    {"empty text", u"", 0, 0, 0, 0, 0, u"s0.00.00"},
    {"empty part is dropped", u"26..01", 0, 0, 0, 0, 0, u"s0.00.00"},
    {"blanks around parts", u" 26 . 02 . 01 ", 260201, 26, 2, 1, 0, u"s26.02.01"},
    {"joined digits overflow 32 bits", u"99999.99999.99999", 0, 0, 0, 0, 0, u"s0.00.00"},
    {"largest joined value that fits", u"4294.96.7295", 4294967295u, 4294, 96, 7295, 0, u"s4294.96.7295"},
    {"joined value one above", u"4294.96.7296", 0, 0, 0, 0, 0, u"s0.00.00"},
    {"beta too large is no beta", u"1.2.3.99999999999", 123, 1, 2, 3, 0, u"s1.02.03"},
    {"beta of 100", u"26.02.01.100", 260201, 26, 2, 1, 100, u"s26.02.01 (Beta-100)"},
};

class ParseVersiyonTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseVersiyonTest, ParsesAndFormats)
{
    const ParseCase &c = GetParam();
    TVersiyonRec rec;
    rec.FURL = QStringLiteral("http://kept/");
    ParseVersiyon(rec, QString::fromUtf16(c.text));
    EXPECT_EQ(rec.FVersiyonInt, c.versiyonInt);
    EXPECT_EQ(rec.Major, c.major);
    EXPECT_EQ(rec.Minor, c.minor);
    EXPECT_EQ(rec.Release, c.release);
    EXPECT_EQ(rec.Beta, c.beta);
    EXPECT_EQ(rec.FURL, QStringLiteral("http://kept/")) << "parsing keeps the address";
    // The shown form pads minor and release to at least two digits and leaves major as it is. It
    // adds an s prefix, and a Beta suffix only when beta is non-zero.
    EXPECT_EQ(VersiyonText(rec), QString::fromUtf16(c.shown));
    EXPECT_EQ(IsBeta(rec), c.beta != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseVersiyonTest, testing::ValuesIn(kParseCases),
                         [](const auto &info) {
                             // gtest test names may hold only letters, digits and underscores, so
                             // every other character of the description becomes an underscore.
                             std::string name = info.param.what;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(HelperOyVersion, FormatVersiyonUsesThePrefix)
{
    TVersiyonRec rec;
    ParseVersiyon(rec, QStringLiteral("26.02.01"));
    // An empty prefix gives the bare dotted form, the same layout as VersiyonText without its
    // leading s.
    EXPECT_EQ(FormatVersiyon(rec, QString()), QStringLiteral("26.02.01"));
    EXPECT_EQ(FormatVersiyon(rec, QStringLiteral("v")), QStringLiteral("v26.02.01"));
}

TEST(HelperOyVersion, SetVersiyonAndClear)
{
    TVersiyonRec rec;
    SetVersiyon(rec, QStringLiteral("26.03.01"), QStringLiteral("http://x/qcrsetup.exe"));
    EXPECT_EQ(rec.FVersiyonInt, 260301u);
    EXPECT_EQ(rec.FURL, QStringLiteral("http://x/qcrsetup.exe"));
    // Unlike ParseVersiyon, clearing resets the address as well as every number.
    ClearVersiyon(rec);
    EXPECT_EQ(rec.FVersiyonInt, 0u);
    EXPECT_TRUE(rec.FURL.isEmpty());
    EXPECT_EQ(rec.Major + rec.Minor + rec.Release + rec.Beta, 0u);
}

struct CompareCase
{
    const char *what;
    const char16_t *record;
    const char16_t *text;
    int expected;
};

// Each row compares a parsed record with text: 1 when the text is higher, -1 when lower. Beta is
// ignored. 26.2.1 counts as below 26.02.01 because the joined values 2621 and 260201 are compared,
// not the parts.
const CompareCase kCompareCases[] = {
    {"equal", u"26.02.01", u"26.02.01", 0},
    {"beta does not count", u"26.02.01", u"26.02.01.5", 0},
    {"beta of 100 or more does not shift", u"26.02.01", u"26.02.01.150", 0},
    {"single digits differ", u"26.02.01", u"26.2.1", -1},
    {"text above", u"26.02.01", u"26.03.01", 1},
    {"empty text is below", u"26.02.01", u"", -1},
    {"overflowing text is no version", u"26.02.01", u"99999.99999.99999", -1},
};

TEST(HelperOyVersion, CompareVersiyonTable)
{
    for (const CompareCase &c : kCompareCases) {
        TVersiyonRec rec;
        ParseVersiyon(rec, QString::fromUtf16(c.record));
        EXPECT_EQ(CompareVersiyon(rec, QString::fromUtf16(c.text)), c.expected) << c.what;
    }
}

TEST(HelperOyVersion, FloatFormAddsTheBetaAsHundredths)
{
    TVersiyonRec rec;
    ParseVersiyon(rec, QStringLiteral("26.02.01.3"));
    // 260201 plus beta 3 as hundredths gives 260201.03. Text without a beta gives the joined value
    // alone.
    EXPECT_DOUBLE_EQ(VersiyonFloat(rec), 260201.03);
    EXPECT_DOUBLE_EQ(TextVersiyonFloat(QStringLiteral("26.02.01")), 260201.0);
}

} // namespace
