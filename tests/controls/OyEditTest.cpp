/*
 * Checks three things. First, the TimeEditText rules: normalizing a masked time text, building the
 * input mask, and reading and writing day fractions. Second, TOyTimeEdit typed into in a shown
 * window and left by Tab. Third, TOyBtnEdit's paste, its one-line text, its button and its
 * auto-select on entry. Times are fractions of a day, so 12:30:15 is 0.5 + 30 × kMinute + 15 ×
 * kSecond. The value 1.0 (TimeEditText::kEmptyTime) stands for an empty time.
 */
#include "OyEdit.h"

#include "ControlsTestSupport.h"
#include "ConvertErrors.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

using testsupport::FocusByTab;
using testsupport::TestWindow;

namespace {

// One minute as a day fraction: 1440 minutes in a day.
constexpr double kMinute = 1.0 / 1440;
// One second as a day fraction: 86400 seconds in a day.
constexpr double kSecond = 1.0 / 86400;

// --- the time text's rules -----------------------------------------------------------

struct NormalizeCase
{
    const char *what;
    bool withSeconds;
    const char *before;
    const char *after;
};

// Names the case in the test's output.
void PrintTo(const NormalizeCase &c, std::ostream *os)
{
    *os << c.what;
}

// Blanks in the normalize inputs are unfilled places. Out-of-range hours (24) or minutes and
// seconds (above 59) become 00. A missing hour leaves the text untouched.
const NormalizeCase kNormalizeCases[] = {
    {"a lone hour digit is that hour", false, "7 :30", "07:30"},
    {"a lone hour digit with seconds", true, "9 :  :  ", "09:00:00"},
    {"a lone hour digit 0", false, "0 :  ", "00:00"},
    {"a blank followed by an hour digit gets a leading zero", false, " 7:30", "07:30"},
    {"a minute digit followed by a blank is tens", false, "12:3 ", "12:30"},
    {"a blank minute under a given hour is 00", false, "12:  ", "12:00"},
    {"minutes above 59 are 00", false, "12:75", "12:00"},
    {"hour 24 is 00", false, "24:10", "00:10"},
    {"without an hour the minutes stay as typed", false, "  :5 ", "  :5 "},
    {"an empty text stays empty", false, "  :  ", "  :  "},
    {"seconds are padded like minutes", true, "10:05: 9", "10:05:09"},
    {"blank seconds under a given hour are 00", true, "10: 5:  ", "10:05:00"},
    {"seconds above 59 are 00", true, "10:05:60", "10:05:00"},
};

class TimeEditTextNormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(TimeEditTextNormalizeTest, Normalizes)
{
    const NormalizeCase &c = GetParam();
    // Built with ':' as separator, '_' as mask character, and seconds only when the case asks.
    const TimeEditText rules(QLatin1Char(':'), QLatin1Char('_'), c.withSeconds);
    EXPECT_EQ(rules.Normalize(QString::fromLatin1(c.before)), QString::fromLatin1(c.after)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeEditTextNormalizeTest, ::testing::ValuesIn(kNormalizeCases));

TEST(TimeEditTextTest, MaskFollowsSeparatorMaskCharAndFormat)
{
    // The mask has one "99" group per part, joined by the separator, then ";1;" and the mask
    // character.
    EXPECT_EQ(TimeEditText(QLatin1Char(':'), QLatin1Char('_'), false).Mask(), QStringLiteral("!99:99;1;_"));
    EXPECT_EQ(TimeEditText(QLatin1Char('.'), QLatin1Char('#'), true).Mask(), QStringLiteral("!99.99.99;1;#"));
}

TEST(TimeEditTextTest, ReadsTimes)
{
    const TimeEditText rules(QLatin1Char(':'), QLatin1Char('_'), true);
    // A text of blanks reads as kEmptyTime, not as midnight.
    EXPECT_EQ(rules.ReadTime(QStringLiteral("  :  :  ")), TimeEditText::kEmptyTime);
    EXPECT_NEAR(rules.ReadTime(QStringLiteral("12:30:15")), 0.5 + 30 * kMinute + 15 * kSecond, 1e-12);
    // A part holding a blank counts 0.
    EXPECT_NEAR(rules.ReadTime(QStringLiteral("7 :30:  ")), 30 * kMinute, 1e-12);
    EXPECT_NEAR(rules.ReadTime(QStringLiteral("23:59:59")), 1 - kSecond, 1e-12);
    // Out-of-range parts throw ConvertError on reading; only Normalize resets them to 00.
    for (const char *text : {"24:00:00", "12:60:00", "12:00:60"})
        EXPECT_THROW(rules.ReadTime(QString::fromLatin1(text)), platform::ConvertError) << text;
}

TEST(TimeEditTextTest, WritesTimes)
{
    const TimeEditText minutes(QLatin1Char(':'), QLatin1Char('_'), false);
    const TimeEditText seconds(QLatin1Char(':'), QLatin1Char('_'), true);
    // kEmptyTime writes as blanks, one group per part.
    EXPECT_EQ(minutes.WriteTime(TimeEditText::kEmptyTime), QStringLiteral("  :  "));
    EXPECT_EQ(seconds.WriteTime(TimeEditText::kEmptyTime), QStringLiteral("  :  :  "));
    EXPECT_EQ(minutes.WriteTime(0.5), QStringLiteral("12:00"));
    EXPECT_EQ(seconds.WriteTime(0.75 + 5 * kSecond), QStringLiteral("18:00:05"));
    // The date part of a date-time does not count.
    EXPECT_EQ(minutes.WriteTime(45000.25), QStringLiteral("06:00"));
    // Zero is midnight and writes as 00:00, unlike kEmptyTime.
    EXPECT_EQ(minutes.WriteTime(0), QStringLiteral("00:00"));
}

// --- the time edit, typed into -------------------------------------------------------

class TOyTimeEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The other line edit gives Tab somewhere to go; the caret is set to 0 after the focus
        // arrives so typing starts at the hour.
        m_time = m_window.Add(new TOyTimeEdit);
        m_other = m_window.Add(new QLineEdit);
        ASSERT_TRUE(m_window.ShowActive());
        ASSERT_TRUE(FocusByTab(m_time));
        m_time->setCursorPosition(0);
    }

    // Types keys into the time edit, then leaves it for the other control.
    QString TypeAndLeave(const QString &keys)
    {
        QTest::keyClicks(m_time, keys);
        EXPECT_TRUE(FocusByTab(m_other));
        return m_time->Text();
    }

    TestWindow m_window;
    TOyTimeEdit *m_time = nullptr;
    QLineEdit *m_other = nullptr;
};

TEST_F(TOyTimeEditTest, StartsEmpty)
{
    // The raw text shows the mask character in empty places; Time() of an empty edit is
    // kEmptyTime, 1.0.
    EXPECT_EQ(m_time->text(), QStringLiteral("__:__"));
    EXPECT_EQ(m_time->Time(), 1.0);
    EXPECT_TRUE(m_time->IsEmpty());
    EXPECT_EQ(m_time->GetDate(), 0);
}

TEST_F(TOyTimeEditTest, OneDigitHourThenLeaving)
{
    // A lone "7" is seven o'clock, not 70 reset to 00.
    EXPECT_EQ(TypeAndLeave(QStringLiteral("7")), QStringLiteral("07:00"));
    EXPECT_NEAR(m_time->Time(), 7.0 / 24, 1e-12);
}

TEST_F(TOyTimeEditTest, OneDigitHourInTheSecondPlace)
{
    // With the caret moved one place right, "7" fills the hour's second digit; leaving turns " 7"
    // into "07".
    QTest::keyClick(m_time, Qt::Key_Right);
    EXPECT_EQ(TypeAndLeave(QStringLiteral("7")), QStringLiteral("07:00"));
    EXPECT_NEAR(m_time->Time(), 7.0 / 24, 1e-12);
}

TEST_F(TOyTimeEditTest, OneDigitMinuteIsTens)
{
    // "123" fills 12:3_, and leaving makes the lone minute digit tens: 12:30, that is 0.5 + 30 ×
    // kMinute.
    EXPECT_EQ(TypeAndLeave(QStringLiteral("123")), QStringLiteral("12:30"));
    EXPECT_NEAR(m_time->Time(), 0.5 + 30 * kMinute, 1e-12);
    EXPECT_FALSE(m_time->IsEmpty());
}

TEST_F(TOyTimeEditTest, OnlyDigitsAndSeparatorsPass)
{
    // Letters, the blank and the minus are dropped; only 0, 9, 3, 0 reach the mask, giving 09:30.
    QTest::keyClicks(m_time, QStringLiteral("a 0b9-3x0"));
    EXPECT_EQ(m_time->Text(), QStringLiteral("09:30"));
}

TEST_F(TOyTimeEditTest, SecondsFormat)
{
    // Switching to the seconds format rebuilds the mask into three groups, so the caret is set
    // back to 0 before typing.
    m_time->SetTimeFormat(AtfSSDDSS);
    EXPECT_EQ(m_time->text(), QStringLiteral("__:__:__"));
    m_time->setCursorPosition(0);
    // "08155" fills 08:15:5_, and leaving makes the lone seconds digit tens: 08:15:50.
    EXPECT_EQ(TypeAndLeave(QStringLiteral("08155")), QStringLiteral("08:15:50"));
    EXPECT_NEAR(m_time->Time(), 8.0 / 24 + 15 * kMinute + 50 * kSecond, 1e-12);
}

TEST_F(TOyTimeEditTest, TimeWritesAndReadsTheText)
{
    // 0.25 + 5 minutes is 06:05.
    m_time->SetTime(0.25 + 5 * kMinute);
    EXPECT_EQ(m_time->text(), QStringLiteral("06:05"));
    // Changing the separator or the mask character re-renders the time already held.
    m_time->SetTimeSeperator(QLatin1Char('.'));
    m_time->SetMaskChar(QLatin1Char('*'));
    EXPECT_EQ(m_time->text(), QStringLiteral("06.05"));
    // Setting kEmptyTime empties the text, which then shows only mask characters.
    m_time->SetTime(1.0);
    EXPECT_EQ(m_time->text(), QStringLiteral("**.**"));
    EXPECT_TRUE(m_time->IsEmpty());
    // The properties are reachable by name.
    EXPECT_EQ(m_time->property("About").toString(), QStringLiteral("s1.03"));
    EXPECT_EQ(m_time->property("Time").toDouble(), 1.0);
}

TEST_F(TOyTimeEditTest, UnnormalisedHourRaisesOnRead)
{
    // "2500" gives hour 25, which Time() cannot read until leaving resets the hour to 00.
    QTest::keyClicks(m_time, QStringLiteral("2500"));
    EXPECT_THROW(m_time->Time(), platform::ConvertError);
    // Leaving mends it.
    ASSERT_TRUE(FocusByTab(m_other));
    EXPECT_EQ(m_time->Text(), QStringLiteral("00:00"));
}

// --- the button edit -----------------------------------------------------------------

class TOyBtnEditTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::Application(); }

    // Pastes clip into an edit holding text, with the caret (or selection) given.
    static TOyBtnEdit *Paste(TOyBtnEdit &edit, const QString &text, int start, int length, const QString &clip)
    {
        edit.setText(text);
        edit.setSelection(start, length);
        // With an empty selection the caret is placed at start explicitly.
        if (length == 0)
            edit.setCursorPosition(start);
        QGuiApplication::clipboard()->setText(clip);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        return &edit;
    }
};

struct PasteCase
{
    const char *what;
    const char *text;
    int start;
    int length;
    const char *clip;
    const char *after;
    int caret;
};

// Example: "xyz" with the caret at 2 and the clip "1\r\n2" gives "xy12z" with the caret at 4, just
// after the pasted "12".
const PasteCase kPasteCases[] = {
    {"line feed between two letters", "", 0, 0, "a\nb", "ab", 2},
    {"caret before the last character keeps it after the paste", "xyz", 2, 0, "1\r\n2", "xy12z", 4},
    {"a selection is replaced", "hello", 1, 3, "A", "hAo", 2},
    {"a lone carriage return goes too", "", 0, 0, "\rq\r", "q", 1},
};

TEST_F(TOyBtnEditTest, PasteDropsLineBreaks)
{
    // A new edit for each case, so no text or caret carries over.
    for (const PasteCase &c : kPasteCases) {
        TOyBtnEdit edit;
        Paste(edit, QString::fromLatin1(c.text), c.start, c.length, QString::fromLatin1(c.clip));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.after)) << c.what;
        EXPECT_EQ(edit.cursorPosition(), c.caret) << c.what;
    }
}

TEST_F(TOyBtnEditTest, ReadOnlyPastesNothing)
{
    TOyBtnEdit edit;
    edit.setReadOnly(true);
    // A read-only edit ignores the paste and keeps "abc".
    Paste(edit, QStringLiteral("abc"), 1, 0, QStringLiteral("zz"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
}

TEST_F(TOyBtnEditTest, TextKeepsToOneLine)
{
    TOyBtnEdit edit;
    QStringList changes;
    // Records the text at each change notification, to show what the handler saw.
    edit.SetOnChange([&](QObject *) { changes << edit.text(); });
    edit.setText(QStringLiteral("first\r\nsecond\n"));
    EXPECT_EQ(edit.text(), QStringLiteral("firstsecond"));
    // Only the text without line breaks is reported.
    EXPECT_EQ(changes, QStringList{QStringLiteral("firstsecond")});
}

TEST_F(TOyBtnEditTest, ButtonWidthAndClick)
{
    TOyBtnEdit edit;
    EXPECT_GT(edit.ButtonWidth(), 0);
    // The button shows the pointing-hand cursor.
    EXPECT_EQ(edit.Button()->cursor().shape(), Qt::PointingHandCursor);
    int clicks = 0;
    edit.SetOnButtonClick([&](QObject *sender) {
        // The handler receives the edit itself as sender, not the button.
        EXPECT_EQ(sender, &edit);
        ++clicks;
    });
    edit.resize(120, 24);
    edit.show();
    QTest::mouseClick(edit.Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    edit.SetButtonVisible(false);
    // A hidden button takes no width.
    EXPECT_EQ(edit.ButtonWidth(), 0);
    EXPECT_EQ(edit.property("About").toString(), QStringLiteral("s1.04"));
    // About is fixed: setting it by name leaves it at "s1.04".
    edit.setProperty("About", QStringLiteral("changed"));
    EXPECT_EQ(edit.About(), QStringLiteral("s1.04"));
}

TEST_F(TOyBtnEditTest, EnteringSelectsAllWithAutoSelect)
{
    TestWindow window;
    auto *edit = window.Add(new TOyBtnEdit);
    auto *other = window.Add(new QLineEdit);
    edit->setText(QStringLiteral("some text"));
    ASSERT_TRUE(window.ShowActive());
    // The focus is moved to the other control first, so setFocus is a fresh entry into the edit;
    // the wait covers the focus arriving later.
    ASSERT_TRUE(FocusByTab(other));
    edit->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("some text"));

    ASSERT_TRUE(FocusByTab(other));
    edit->deselect();
    // Without AutoSelect, entering the deselected edit selects nothing.
    edit->SetAutoSelect(false);
    edit->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000));
    EXPECT_FALSE(edit->hasSelectedText());
}

} // namespace
