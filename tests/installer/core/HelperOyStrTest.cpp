#include "HelperOyStr.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    const char *what;
    const char16_t *text;
    const char16_t *sep;
    bool allowEmpty;
    bool allowTrim;
    QStringList expected;
};

TEST(TStrSplit, Table)
{
    const SplitCase cases[] = {
        {"empty pieces dropped", u"a, b,,c", u",", false, true, {"a", "b", "c"}},
        {"empty pieces kept", u"a, b,,c", u",", true, true, {"a", "b", "", "c"}},
        {"empty separator never occurs", u"abc", u"", false, false, {"abc"}},
        {"empty text gives nothing", u"", u",", true, true, {}},
        {"separator at the end adds nothing", u"a,b,", u",", false, true, {"a", "b"}},
        {"the last piece is trimmed by Split", u"a , b ", u",", false, true, {"a", "b"}},
        {"multi-character separator", u"1::2::3", u"::", false, true, {"1", "2", "3"}},
        {"dots of a version", u"26.02.01", u".", false, true, {"26", "02", "01"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(TStr::Split(QString::fromUtf16(c.text), QString::fromUtf16(c.sep), c.allowEmpty, c.allowTrim),
                  c.expected)
            << c.what;
}

TEST(TStrSplit, ToStringsLeavesTheLastPieceUntrimmed)
{
    QStringList list{QStringLiteral("old")};
    TStr(QStringLiteral("a , b ")).ToStrings(QStringLiteral(","), list, false, true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral(" b ")}));
}

TEST(TStrValue, SettingTheValuePutsTheCursorOnTheFirstCharacter)
{
    TStr text(QStringLiteral("xyz"));
    EXPECT_EQ(text.Size(), 3);
    EXPECT_EQ(text.Position(), 1);
    EXPECT_EQ(text.C(), QLatin1Char('x'));
    text.SetValue(QString());
    EXPECT_EQ(text.Size(), 0);
    EXPECT_EQ(text.Position(), 0);
    EXPECT_EQ(text.C(), QChar(0));
    // UTF-16 units: a character outside the basic plane counts twice.
    EXPECT_EQ(TStr(QString::fromUtf8("a\xF0\x9F\x98\x80")).Size(), 3);
    EXPECT_EQ(TStr::New(QStringLiteral("ab"))->Value(), QStringLiteral("ab"));
}

} // namespace
