/*
 * Checks the conversions among shortcut text such as "Ctrl+F2", the integer codes the family
 * stores, Qt key sequences and key events. As the table shows, a code holds a virtual key in its
 * low byte, with Shift, Ctrl and Alt adding 0x2000, 0x4000 and 0x8000, and 0 means no shortcut.
 * Each row goes through every conversion, so the text, the code and the sequence must all agree.
 */
#include "ShortCuts.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

struct TextCase
{
    const char *text;
    int code;          // the integer form the family stores
    const char *back;  // ShortCutToText of the result
};

// Windows virtual keys: 0x08 BkSp ... 0x2E Del, '0'-'9', 'A'-'Z', 0x70 F1.
const TextCase kTextCases[] = {
    {"Shift+Ctrl+Alt+A", 0xE041, "Shift+Ctrl+Alt+A"},
    {"Alt+Ctrl+Shift+A", 0xE041, "Shift+Ctrl+Alt+A"}, // prefixes in any order
    {"ctrl+pgdn", 0x4022, "Ctrl+PgDn"},                // names in any case
    {"PgUp", 0x21, "PgUp"},
    {"PgDn", 0x22, "PgDn"},
    {"BkSp", 0x08, "BkSp"},
    {"Tab", 0x09, "Tab"},
    {"Esc", 0x1B, "Esc"},
    {"Enter", 0x0D, "Enter"},
    {"Space", 0x20, "Space"},
    {"End", 0x23, "End"},
    {"Home", 0x24, "Home"},
    {"Left", 0x25, "Left"},
    {"Up", 0x26, "Up"},
    {"Right", 0x27, "Right"},
    {"Down", 0x28, "Down"},
    {"Ins", 0x2D, "Ins"},
    {"Del", 0x2E, "Del"},
    {"Ctrl+F2", 0x4071, "Ctrl+F2"},
    {"Alt+F2", 0x8071, "Alt+F2"},
    {"F3", 0x72, "F3"},
    {"F12", 0x7B, "F12"},
    {"Ctrl+Alt+F9", 0xC078, "Ctrl+Alt+F9"},
    {"Ctrl+0", 0x4030, "Ctrl+0"},
    {"Shift+Z", 0x205A, "Shift+Z"},
    {"g", 0x47, "G"},
    {"", 0, ""},             // empty: none
    {"F13", 0, ""},          // beyond the named keys
    {"Ctrl+", 0, ""},        // a modifier alone
    {"Ctrl+Foo", 0, ""},     // unknown name
    {"Ctrl+PgDn ", 0, ""},   // a trailing blank is no name
    {"Meta+A", 0, ""},
};

class TextToShortCutTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(TextToShortCutTest, ConvertsBothWays)
{
    const TextCase &c = GetParam();
    // Latin-1 is enough, since every name in the table is ASCII.
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(platform::TextToShortCutCode(text), c.code) << c.text;
    const QKeySequence sequence = platform::TextToShortCut(text);
    // Only a code of 0 may give an empty sequence.
    EXPECT_EQ(sequence.isEmpty(), c.code == 0) << c.text;
    EXPECT_EQ(platform::ShortCutToText(sequence), QString::fromLatin1(c.back)) << c.text;
    // Converting the stored integer must give the same text as converting the sequence made from
    // it.
    EXPECT_EQ(platform::ShortCutCodeToText(platform::TShortCut(c.code)), QString::fromLatin1(c.back)) << c.text;
    EXPECT_EQ(platform::KeySequenceToShortCutCode(sequence), c.code) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToShortCutTest, testing::ValuesIn(kTextCases));

TEST(ShortCutKeysTest, QtSequencesMeanTheSameKeys)
{
    EXPECT_EQ(platform::TextToShortCut(QStringLiteral("Ctrl+F2")), QKeySequence(Qt::CTRL | Qt::Key_F2));
    EXPECT_EQ(platform::TextToShortCut(QStringLiteral("Shift+Ctrl+Alt+A")),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_A));
    EXPECT_EQ(platform::TextToShortCut(QStringLiteral("Enter")), QKeySequence(Qt::Key_Return));
    // The keypad Enter shares the main Enter's name, but text always converts back to Key_Return.
    EXPECT_EQ(platform::ShortCutToText(QKeySequence(Qt::Key_Enter)), QStringLiteral("Enter")) << "keypad Enter";
    EXPECT_EQ(platform::ShortCutToText(QKeySequence(Qt::Key_F13)), QString());
    EXPECT_EQ(platform::ShortCutToText(QKeySequence()), QString());
    EXPECT_EQ(platform::ShortCutCodeToText(0), QString());
}

TEST(ShortCutKeysTest, KeyEventsAsShortCuts)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        // A lone modifier key is no shortcut, so its expected value is the empty combination 0.
        QKeyCombination expected;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, QKeyCombination(Qt::ControlModifier, Qt::Key_A)},
        {Qt::Key_Enter, Qt::KeypadModifier, QKeyCombination(Qt::Key_Return)},
        {Qt::Key_Backtab, Qt::ShiftModifier, QKeyCombination(Qt::ShiftModifier, Qt::Key_Tab)},
        {Qt::Key_PageDown, Qt::NoModifier, QKeyCombination(Qt::Key_PageDown)},
        {Qt::Key_Control, Qt::ControlModifier, QKeyCombination::fromCombined(0)},
        {Qt::Key_Shift, Qt::ShiftModifier, QKeyCombination::fromCombined(0)},
    };
    for (const Case &c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(platform::ShortCutOfKeyEvent(&event).toCombined(), c.expected.toCombined()) << c.key;
    }
    // A null event gives the empty combination instead of a crash.
    EXPECT_EQ(platform::ShortCutOfKeyEvent(nullptr).toCombined(), 0);
}

} // namespace
