/*
 * Tests InputMask, the rule set behind the mask edit, and then the TsMaskEdit widget built on it.
 * A mask has three fields split by unescaped semicolons: the pattern, whether literals are saved,
 * and the blank character. Text turns blanks into spaces and drops literals when they are not
 * saved, and Layout puts such a text back position by position. Type, Erase and Insert answer the
 * new text and caret for one key, an erase or a paste. The widget's text() shows the laid-out form
 * and its Text() the plain one.
 */
#include "MaskEdit.h"

#include "AppTestSupport.h"

#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// --- the mask's rules, without a widget ---------------------------------------------

TEST(InputMaskTest, ReadsTheFamilysNotation)
{
    // The second argument replaces "/" in the pattern and the third replaces ":", as the two empty
    // texts show. Position 2 is a literal and position 3 an input.
    const InputMask date = InputMask::Parse(QStringLiteral("!99/99/9999;1; "), QLatin1Char('.'));
    EXPECT_EQ(date.Length(), 10);
    EXPECT_EQ(date.BlankChar(), QLatin1Char(' '));
    EXPECT_TRUE(date.SavesLiterals());
    EXPECT_EQ(date.EmptyText(), QStringLiteral("  .  .    "));
    EXPECT_FALSE(date.IsInput(2));
    EXPECT_TRUE(date.IsInput(3));

    const InputMask time = InputMask::Parse(QStringLiteral("!99:99:99;1;_"), QLatin1Char('/'), QLatin1Char('-'));
    EXPECT_EQ(time.EmptyText(), QStringLiteral("__-__-__"));

    // \A is a literal A and \; a literal semicolon, giving four positions. The middle field 0
    // drops the literals from Text, so "A;4*" gives "4 ".
    const InputMask escaped = InputMask::Parse(QStringLiteral("\\A\\;00;0;*"));
    EXPECT_EQ(escaped.EmptyText(), QStringLiteral("A;**"));
    EXPECT_FALSE(escaped.SavesLiterals());
    EXPECT_EQ(escaped.Text(QStringLiteral("A;4*")), QStringLiteral("4 "));

    EXPECT_TRUE(InputMask::Parse(QString()).IsEmpty());
}

TEST(InputMaskTest, TextAndLayoutAreInverse)
{
    const InputMask mask = InputMask::Parse(QStringLiteral("!99:99;1;_"));
    EXPECT_EQ(mask.Text(QStringLiteral("7_:3_")), QStringLiteral("7 :3 "));
    EXPECT_EQ(mask.Layout(QStringLiteral("7 :3 ")), QStringLiteral("7_:3_"));
    // Blanks keep their positions: the text is laid out position by position.
    EXPECT_EQ(mask.Layout(QStringLiteral("  : 5")), QStringLiteral("__:_5"));
    // What does not fit a position is left out of it.
    EXPECT_EQ(mask.Layout(QStringLiteral("a1:2")), QStringLiteral("_1:2_"));
}

struct TypingCase
{
    const char *what;
    const char *before;
    int cursor;
    int selectionStart;
    int selectionLength;
    char typed;
    const char *after;
    int cursorAfter;
};

// Names the case in the test's output.
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.what;
}

// Every case uses the mask "!99:99;1;_", with the cursor and selection given as offsets into the
// five-character text. In the last case the selection spans all five positions, so everything is
// blanked and 9 goes to position 0.
const TypingCase kTypingCases[] = {
    {"a digit fills the position and the caret moves", "__:__", 0, 0, 0, '1', "1_:__", 1},
    {"the caret skips the separator after a part", "1_:__", 1, 0, 0, '2', "12:__", 3},
    {"typing at a separator writes the next part", "12:__", 2, 0, 0, '3', "12:3_", 4},
    {"typing the separator only moves past it", "1_:__", 2, 0, 0, ':', "1_:__", 3},
    {"a letter fits no digit position", "__:__", 0, 0, 0, 'x', "__:__", 0},
    {"past the end nothing is written", "12:34", 5, 0, 0, '5', "12:34", 5},
    {"a selection is blanked before typing", "12:34", 4, 0, 5, '9', "9_:__", 1},
};

class InputMaskTypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(InputMaskTypingTest, Types)
{
    const TypingCase &c = GetParam();
    const InputMask mask = InputMask::Parse(QStringLiteral("!99:99;1;_"));
    const InputMask::Edit edit = mask.Type(QString::fromLatin1(c.before), c.cursor, c.selectionStart,
                                           c.selectionLength, QLatin1Char(c.typed));
    EXPECT_EQ(edit.text, QString::fromLatin1(c.after)) << c.what;
    EXPECT_EQ(edit.cursor, c.cursorAfter) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, InputMaskTypingTest, ::testing::ValuesIn(kTypingCases));

TEST(InputMaskTest, EraseBlanksBackwardAndForward)
{
    const InputMask mask = InputMask::Parse(QStringLiteral("!99:99;1;_"));
    // Backspace after a separator blanks the digit before it.
    InputMask::Edit edit = mask.Erase(QStringLiteral("12:34"), 3, 0, 0, true);
    EXPECT_EQ(edit.text, QStringLiteral("1_:34"));
    EXPECT_EQ(edit.cursor, 1);
    // Delete at a separator blanks the digit after it; the caret stays.
    edit = mask.Erase(QStringLiteral("12:34"), 2, 0, 0, false);
    EXPECT_EQ(edit.text, QStringLiteral("12:_4"));
    EXPECT_EQ(edit.cursor, 2);
    // A selection is blanked whole; its literals stay.
    edit = mask.Erase(QStringLiteral("12:34"), 4, 1, 3, true);
    EXPECT_EQ(edit.text, QStringLiteral("1_:_4"));
    EXPECT_EQ(edit.cursor, 1);
    // At the start Backspace has nothing to erase.
    edit = mask.Erase(QStringLiteral("12:34"), 0, 0, 0, true);
    EXPECT_EQ(edit.text, QStringLiteral("12:34"));
}

TEST(InputMaskTest, InsertTypesWhatFits)
{
    const InputMask mask = InputMask::Parse(QStringLiteral("!99/99/9999;1; "));
    const InputMask::Edit edit = mask.Insert(mask.EmptyText(), 0, 0, 0, QStringLiteral("5 Mar 2024x"));
    // Each character goes to the next position that takes it: a blank blanks one, the
    // letters fit nowhere and are left out.
    EXPECT_EQ(edit.text, QStringLiteral("5 / 2/024 "));
    // Tracing the insert: 5 goes to position 0, the spaces blank 1 and 3, and 2, 0, 2 and 4 take
    // 4, 6, 7 and 8. The caret stands after 8, and the trailing x places nothing.
    EXPECT_EQ(edit.cursor, 9);
}

// --- the widget ----------------------------------------------------------------------

class TsMaskEditTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_F(TsMaskEditTest, TypingKeepsTheLayout)
{
    TsMaskEdit edit;
    edit.SetEditMask(QStringLiteral("!99:99;1;_"));
    // text() shows blanks as "_", while Text() answers them as spaces.
    EXPECT_EQ(edit.text(), QStringLiteral("__:__"));
    QTest::keyClicks(&edit, QStringLiteral("7"));
    EXPECT_EQ(edit.text(), QStringLiteral("7_:__"));
    EXPECT_EQ(edit.Text(), QStringLiteral("7 :  "));
    // x fits no digit position and is dropped, so 5 fills the second position.
    QTest::keyClicks(&edit, QStringLiteral("x5"));
    EXPECT_EQ(edit.Text(), QStringLiteral("75:  "));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), QStringLiteral("7 :  "));
    EXPECT_TRUE(edit.isModified());
}

TEST_F(TsMaskEditTest, SetTextLaysOutPositionByPosition)
{
    TsMaskEdit edit;
    edit.SetEditMask(QStringLiteral("!99:99;1;_"));
    edit.SetText(QStringLiteral("  :5 "));
    EXPECT_EQ(edit.text(), QStringLiteral("__:5_"));
    // A new mask keeps the value.
    edit.SetEditMask(QStringLiteral("!99.99;1;*"));
    EXPECT_EQ(edit.text(), QStringLiteral("**.5*"));
}

TEST_F(TsMaskEditTest, PasteGoesThroughTheMask)
{
    TsMaskEdit edit;
    edit.SetEditMask(QStringLiteral("!99:99;1;_"));
    QGuiApplication::clipboard()->setText(QStringLiteral("1a2b3"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    // The pasted text goes through the mask like Insert: the letters drop out, and 1 and 2 fill
    // the first part before 3 lands past the colon.
    EXPECT_EQ(edit.Text(), QStringLiteral("12:3 "));
}

TEST_F(TsMaskEditTest, OnChangeRunsForEveryChange)
{
    TsMaskEdit edit;
    int changes = 0;
    edit.SetOnChange([&](QObject *sender) {
        EXPECT_EQ(sender, &edit);
        ++changes;
    });
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    edit.SetText(QStringLiteral("cd"));
    // Each typed character and the SetText call count once, and every call names the edit as
    // sender.
    EXPECT_EQ(changes, 3);
}

} // namespace
