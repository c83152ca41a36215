/*
 * Checks the date edit at two levels. First come the text rules in DateEditText, which are plain
 * functions of their inputs: they derive the field order, separator and year width from a short
 * date format, produce the format and mask, expand two-digit years, and read, write and complete
 * texts. Then comes the TsDateEdit widget, pinned to a UK locale and a clock the fixture controls.
 * Its checks cover completion on Enter and on leaving, key stepping, invalid-date reports through
 * a handler or a translated message dialog, bounds, locales, the blank character, click selection
 * and the calendar popup. The calendar popup checks include its layout, date acceptance, having
 * only one open at a time, and per-day cell events.
 */
#include "sToolEdit.h"

#include "ControlsTestSupport.h"
#include "ConvertErrors.h"
#include "HelperOyDateTime.h"
#include "Interfaces.h"
#include "OyCustomDialogsU.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

using testsupport::DialogAnswerer;
using testsupport::FocusByTab;
using testsupport::TestWindow;

namespace {

// The day serial of a calendar date, with no time part.
double Serial(int year, int month, int day)
{
    return DaySerial::FromDate(QDate(year, month, day));
}

// --- the date text's rules -----------------------------------------------------------

struct LayoutCase
{
    const char *what;
    const char *shortFormat;
    DateEditText::Order order;
    QChar separator;
    bool fourDigits;
    const char *format;
    const char *mask;
};

// Names the case in the test's output.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.what;
}

// The order comes from where d, M and y appear, and the separator from the character between them.
// "d MMM yyyy" has no separator between its numbers, so '/' is used. Format always joins the
// fields with '/', whatever the separator.
const LayoutCase kLayoutCases[] = {
    {"Turkish", "d.MM.yyyy", DateEditText::Order::DayMonthYear, QLatin1Char('.'), true, "DD/MM/YYYY",
     "!99/99/9999;1; "},
    {"American", "M/d/yy", DateEditText::Order::MonthDayYear, QLatin1Char('/'), false, "MM/DD/YY", "!99/99/99;1; "},
    {"Swedish, year first", "yyyy-MM-dd", DateEditText::Order::YearMonthDay, QLatin1Char('-'), true, "YYYY/MM/DD",
     "!9999/99/99;1; "},
    {"German, two-digit years", "dd.MM.yy", DateEditText::Order::DayMonthYear, QLatin1Char('.'), false, "DD/MM/YY",
     "!99/99/99;1; "},
    {"a month name: no separator in the format", "d MMM yyyy", DateEditText::Order::DayMonthYear,
     QLatin1Char('/'), true, "DD/MM/YYYY", "!99/99/9999;1; "},
};

class DateEditLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DateEditLayoutTest, FollowsTheShortDateFormat)
{
    const LayoutCase &c = GetParam();
    const QString format = QString::fromLatin1(c.shortFormat);
    EXPECT_EQ(DateEditText::OrderOf(format), c.order) << c.what;
    EXPECT_EQ(DateEditText::SeparatorOf(format), c.separator) << c.what;
    EXPECT_EQ(DateEditText::HasFourDigitYears(format), c.fourDigits) << c.what;
    // The rules are built from the derived values, with a space as the blank character.
    const DateEditText rules(c.order, c.fourDigits, c.separator, QLatin1Char(' '));
    EXPECT_EQ(rules.Format(), QString::fromLatin1(c.format)) << c.what;
    EXPECT_EQ(rules.Mask(), QString::fromLatin1(c.mask)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DateEditLayoutTest, ::testing::ValuesIn(kLayoutCases));

// The expected values keep the year within 50 years back and 49 years ahead of the current one. In
// 2025, 75 gives 1975 and 74 gives 2074; in 2049 and 2050, 99 gives 1999 and 2099.
TEST(DateEditTextTest, ExpandsTwoDigitYearsAroundTheCurrentYear)
{
    const struct
    {
        int year, current, expanded;
    } cases[] = {{24, 2025, 2024}, {80, 2025, 1980}, {75, 2025, 1975}, {74, 2025, 2074}, {0, 2025, 2000},
                 {99, 2049, 1999}, {99, 2050, 2099}, {5, 1990, 2005}};
    for (const auto &c : cases)
        EXPECT_EQ(DateEditText::ExpandTwoDigitYear(c.year, c.current), c.expanded) << c.year << " in " << c.current;
}

struct ReadCase
{
    const char *what;
    bool fourDigits;
    const char *text;
    double expected; // 0: no date
};

// Blanks around numbers are allowed, and an impossible or missing field gives no date. In a
// four-digit edit, two digits are expanded as a two-digit year, while three digits are taken as
// the year 202 itself.
const ReadCase kReadCases[] = {
    {"a complete date", true, "05/03/2024", Serial(2024, 3, 5)},
    {"blanks around the numbers", true, " 5/ 3/2024", Serial(2024, 3, 5)},
    {"no such day", true, "31/02/2024", 0},
    {"a missing month", true, "05/  /2024", 0},
    {"a two-digit year in a four-digit edit", true, "05/03/24  ", Serial(2024, 3, 5)},
    {"three year digits are that year", true, "05/03/202 ", Serial(202, 3, 5)},
    {"two-digit years: recent", false, "05/03/24", Serial(2024, 3, 5)},
    {"two-digit years: last century", false, "05/03/80", Serial(1980, 3, 5)},
    {"two-digit years: just beyond the window", false, "05/03/74", Serial(2074, 3, 5)},
};

TEST(DateEditTextTest, ReadsTexts)
{
    for (const ReadCase &c : kReadCases) {
        const DateEditText rules(DateEditText::Order::DayMonthYear, c.fourDigits, QLatin1Char('/'), QLatin1Char(' '));
        // Reading uses 2025 as the current year for two-digit expansion.
        const std::optional<double> date = rules.Read(QString::fromLatin1(c.text), 2025);
        EXPECT_EQ(date.value_or(0), c.expected) << c.what;
    }
}

TEST(DateEditTextTest, WritesDatesInTheLayout)
{
    const double date = Serial(2024, 3, 5);
    EXPECT_EQ(DateEditText(DateEditText::Order::DayMonthYear, true, QLatin1Char('.'), QLatin1Char(' ')).Write(date),
              QStringLiteral("05.03.2024"));
    EXPECT_EQ(DateEditText(DateEditText::Order::MonthDayYear, false, QLatin1Char('/'), QLatin1Char(' ')).Write(date),
              QStringLiteral("03/05/24"));
    EXPECT_EQ(DateEditText(DateEditText::Order::YearMonthDay, true, QLatin1Char('-'), QLatin1Char(' ')).Write(date),
              QStringLiteral("2024-03-05"));
    // A zero serial writes as an empty string.
    EXPECT_EQ(DateEditText().Write(0), QString());
}

struct CompleteYearCase
{
    const char *what;
    bool fourDigits;
    const char *text;
    const char *completed;
};

// The year slot is completed as follows: blank, one digit or a missing first digit take 2025; two
// leading digits are expanded; three or four digits stay as typed. In the two-digit layout, "25"
// is the fill.
const CompleteYearCase kCompleteYearCases[] = {
    {"no year: the current one", true, "05/03/    ", "05/03/2025"},
    {"the first two digits typed: a two-digit year", true, "05/03/24  ", "05/03/2024"},
    {"the first two digits typed: last century when closer", true, "05/03/99  ", "05/03/1999"},
    {"only the first digit: the current year", true, "05/03/2   ", "05/03/2025"},
    {"the first digit missing: the current year", true, "05/03/ 4  ", "05/03/2025"},
    {"three digits stay", true, "05/03/202 ", "05/03/202 "},
    {"a full year stays", true, "05/03/1999", "05/03/1999"},
    {"two-digit years: no year", false, "05/03/  ", "05/03/25"},
    {"two-digit years: one digit", false, "05/03/2 ", "05/03/25"},
};

TEST(DateEditTextTest, CompletesTheYearOnLeaving)
{
    for (const CompleteYearCase &c : kCompleteYearCases) {
        const DateEditText rules(DateEditText::Order::DayMonthYear, c.fourDigits, QLatin1Char('/'), QLatin1Char(' '));
        EXPECT_EQ(rules.CompleteYear(QString::fromLatin1(c.text), 2025), QString::fromLatin1(c.completed)) << c.what;
    }
    // The year is completed where the layout has it.
    const DateEditText yearFirst(DateEditText::Order::YearMonthDay, true, QLatin1Char('-'), QLatin1Char(' '));
    // In a year-first layout, "24  " at the start becomes 2024 in place.
    EXPECT_EQ(yearFirst.CompleteYear(QStringLiteral("24  -03-05"), 2025), QStringLiteral("2024-03-05"));
}

struct CompletionCase
{
    const char *what;
    bool fourDigits;
    const char *text;
    double expected; // 0: no completion
};

// With today as 15 June 2025, a day alone takes June 2025, and a month or year slot holding a
// single digit and a blank counts as empty. A missing or one-digit day completes nothing, and so
// does 31 February.
const CompletionCase kCompletionCases[] = {
    {"the day alone: today's month and year", true, "05/  /    ", Serial(2025, 6, 5)},
    {"a month of one digit and a blank counts as none", true, "05/3 /    ", Serial(2025, 6, 5)},
    {"day and month: today's year", true, "05/03/    ", Serial(2025, 3, 5)},
    {"two year digits typed: a two-digit year", true, "05/03/24  ", Serial(2024, 3, 5)},
    {"two year digits typed: last century when closer", true, "05/03/99  ", Serial(1999, 3, 5)},
    {"one year digit typed counts as none", true, "05/03/2   ", Serial(2025, 3, 5)},
    {"a whole date", true, "05/03/2024", Serial(2024, 3, 5)},
    {"no day: nothing", true, "  /03/2024", 0},
    {"a day of one digit and a blank: nothing", true, "5 /  /    ", 0},
    {"no such date: nothing", true, "31/02/    ", 0},
    {"two-digit years: a typed year", false, "05/03/24", Serial(2024, 3, 5)},
    {"two-digit years: no year", false, "05/03/  ", Serial(2025, 3, 5)},
};

TEST(DateEditTextTest, CompletesTypedDates)
{
    for (const CompletionCase &c : kCompletionCases) {
        const DateEditText rules(DateEditText::Order::DayMonthYear, c.fourDigits, QLatin1Char('/'), QLatin1Char(' '));
        const std::optional<double> date = rules.Complete(QString::fromLatin1(c.text), QDate(2025, 6, 15));
        EXPECT_EQ(date.value_or(0), c.expected) << c.what;
    }
}

TEST(DateEditTextTest, GroupsAndContent)
{
    // The blank character here is '_', to show that HasContent also ignores it.
    const DateEditText dayFirst(DateEditText::Order::DayMonthYear, true, QLatin1Char('/'), QLatin1Char('_'));
    // In dd/MM/yyyy, positions 0 to 2 belong to the day, where 2 is the position just after it.
    // Positions 3 to 5 belong to the month, and 6 onward to the year, which includes positions
    // past the text's end such as 30.
    for (int cursor : {0, 1, 2})
        EXPECT_EQ(dayFirst.GroupAtCursor(cursor).start, 0) << cursor;
    for (int cursor : {3, 4, 5})
        EXPECT_EQ(dayFirst.GroupAtCursor(cursor).start, 3) << cursor;
    for (int cursor : {6, 8, 10, 30})
        EXPECT_EQ(dayFirst.GroupAtCursor(cursor).start, 6) << cursor;
    const DateEditText yearFirst(DateEditText::Order::YearMonthDay, true, QLatin1Char('-'), QLatin1Char(' '));
    // In yyyy-MM-dd, the year group is 4 wide, and the day group starts at 8.
    EXPECT_EQ(yearFirst.GroupAtCursor(2).length, 4);
    EXPECT_EQ(yearFirst.GroupAtCursor(9).start, 8);

    // A text of only separators and blanks has no content, whether the blanks are spaces or the
    // edit's own '_'.
    EXPECT_FALSE(dayFirst.HasContent(QStringLiteral("  /  /    ")));
    EXPECT_FALSE(dayFirst.HasContent(QStringLiteral("__/__/____")));
    EXPECT_TRUE(dayFirst.HasContent(QStringLiteral("  /3 /    ")));
    // HasBlank reports any unfilled digit position, such as the last year digit.
    EXPECT_TRUE(dayFirst.HasBlank(QStringLiteral("05/03/202 ")));
    EXPECT_FALSE(dayFirst.HasBlank(QStringLiteral("05/03/2024")));
}

// --- the date edit, typed into -------------------------------------------------------

// A language file's translations of the date edit's texts, as the process-wide translator.
class EnglishTranslator : public ITranslate
{
public:
    ITranslate *SetTransleteFile(const QString &) override { return this; }
    ITranslate *ToOrginal(QWidget *) override { return this; }
    ITranslate *Translate(QWidget *, bool) override { return this; }
    // A stub translator: three texts get English versions and any other text comes back unchanged,
    // so the message dialog shows which of its texts pass through the translator.
    QString Translate(const QString &text) override
    {
        static const QMap<QString, QString> english{{QStringLiteral("Hata"), QStringLiteral("Error")},
                                                    {QStringLiteral("Geçersiz tarih"), QStringLiteral("Invalid date")},
                                                    {QStringLiteral("Tamam"), QStringLiteral("OK")}};
        return english.value(text, text);
    }
    QObject *GetObject() override { return nullptr; }
};

// A date edit that tells where its caret is drawn, to click on a character.
class ProbedDateEdit : public TsDateEdit
{
public:
    using TsDateEdit::TsDateEdit;
    using QLineEdit::cursorRect;
};

class TsDateEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock lambda reads m_now on each call, so a test can move "now" after the edit
        // exists.
        m_now = Serial(2025, 6, 15) + 0.5;
        m_date = m_window.Add(new ProbedDateEdit);
        m_date->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)); // dd/MM/yyyy
        m_date->SetClock([this] { return m_now; });
        m_other = m_window.Add(new QLineEdit);
        // The window has to be active for Tab focus and simulated keys to work.
        ASSERT_TRUE(m_window.ShowActive());
        // Each test starts with focus in the edit and the caret at position 0.
        Enter();
    }

    void Enter()
    {
        ASSERT_TRUE(FocusByTab(m_date));
        m_date->setCursorPosition(0);
    }

    void Leave() { ASSERT_TRUE(FocusByTab(m_other)); }

    // Types keys at the start of the edit and presses Enter.
    void TypeAndEnter(const QString &keys)
    {
        // The keys start at the caret, which Enter left at position 0.
        QTest::keyClicks(m_date, keys);
        QTest::keyClick(m_date, Qt::Key_Return);
    }

    double m_now = 0;
    TestWindow m_window;
    ProbedDateEdit *m_date = nullptr;
    QLineEdit *m_other = nullptr;
};

TEST_F(TsDateEditTest, StartsEmptyInTheLocalesLayout)
{
    EXPECT_EQ(m_date->GetDateFormat(), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(m_date->GetDateMask(), QStringLiteral("!99/99/9999;1; "));
    EXPECT_EQ(m_date->text(), QStringLiteral("  /  /    "));
    EXPECT_EQ(m_date->Date(), 0);
    // The default dialog title is exposed as the DialogTitle property.
    EXPECT_EQ(m_date->property("DialogTitle").toString(), QStringLiteral("Date select"));
    EXPECT_EQ(m_date->YearDigits(), dyFour);
    EXPECT_TRUE(m_date->CheckOnExit());
    m_date->SetCheckOnExit(false);
    // SetCheckOnExit(false) has no effect: the check on leaving stays on.
    EXPECT_TRUE(m_date->CheckOnExit());
}

TEST_F(TsDateEditTest, EnterCompletesTheDayWithTodaysMonthAndYear)
{
    // "05" fills the day. Enter then completes the date with the clock's June 2025 and selects the
    // whole text.
    TypeAndEnter(QStringLiteral("05"));
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 5));
    EXPECT_EQ(m_date->text(), QStringLiteral("05/06/2025"));
    EXPECT_EQ(m_date->selectedText(), m_date->text());
}

TEST_F(TsDateEditTest, CompletionTakesTheMonthOfTheDayTyped)
{
    // The edit was made in January; the user types in February.
    m_now = Serial(2025, 1, 31) + 0.9;
    TsDateEdit early;
    early.SetClock([this] { return m_now; });
    m_now = Serial(2025, 2, 1) + 0.1;
    QTest::keyClicks(&early, QStringLiteral("05"));
    QTest::keyClick(&early, Qt::Key_Return);
    EXPECT_EQ(early.Date(), Serial(2025, 2, 5));
    EXPECT_EQ(early.GecerliAy(), 2);
    EXPECT_EQ(early.GecerliYil(), 2025);
}

TEST_F(TsDateEditTest, OneDigitMonthCountsAsNone)
{
    // "053" leaves the month as "3 ", which counts as empty, so today's month, June, is used.
    TypeAndEnter(QStringLiteral("053"));
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 5));
}

TEST_F(TsDateEditTest, EnterWithoutTypingDoesNotComplete)
{
    // SetText is not typing, so Enter completes nothing.
    m_date->SetText(QStringLiteral("05/  /    "));
    QTest::keyClick(m_date, Qt::Key_Return);
    EXPECT_EQ(m_date->Text(), QStringLiteral("05/  /    "));
    EXPECT_EQ(m_date->Date(), 0);
    // Nor after leaving, which forgets what was typed before.
    m_date->selectAll();
    QTest::keyClicks(m_date, QStringLiteral("01012024"));
    // Leaving clears the typed flag, so a later SetText followed by Enter again completes nothing.
    Leave();
    EXPECT_FALSE(m_date->KeyTyped());
    Enter();
    m_date->SetText(QStringLiteral("07/  /    "));
    QTest::keyClick(m_date, Qt::Key_Return);
    EXPECT_EQ(m_date->Date(), 0);
}

TEST_F(TsDateEditTest, LeavingCompletesTheYear)
{
    const struct
    {
        const char *keys;
        double expected;
        const char *text;
    } cases[] = {{"050324", Serial(2024, 3, 5), "05/03/2024"},
                 {"0503", Serial(2025, 3, 5), "05/03/2025"},
                 {"05031999", Serial(1999, 3, 5), "05/03/1999"}};
    for (const auto &c : cases) {
        Enter();
        // Clearing the date blanks the text that the previous case left.
        m_date->SetDate(0);
        QTest::keyClicks(m_date, QString::fromLatin1(c.keys));
        Leave();
        EXPECT_EQ(m_date->Date(), c.expected) << c.keys;
        EXPECT_EQ(m_date->text(), QString::fromLatin1(c.text)) << c.keys;
    }
}

TEST_F(TsDateEditTest, TwoDigitYears)
{
    // With two year digits, the format and the empty text shrink to 8 characters.
    m_date->SetYearDigits(dyTwo);
    EXPECT_EQ(m_date->GetDateFormat(), QStringLiteral("DD/MM/YY"));
    EXPECT_EQ(m_date->text(), QStringLiteral("  /  /  "));
    const struct
    {
        const char *keys;
        bool enter;
        double expected;
    } cases[] = {{"050324", false, Serial(2024, 3, 5)},
                 {"050380", false, Serial(1980, 3, 5)},
                 {"0503", false, Serial(2025, 3, 5)},
                 {"050324", true, Serial(2024, 3, 5)},
                 {"05", true, Serial(2025, 6, 5)}};
    for (const auto &c : cases) {
        Enter();
        m_date->SetDate(0);
        QTest::keyClicks(m_date, QString::fromLatin1(c.keys));
        if (c.enter)
            QTest::keyClick(m_date, Qt::Key_Return);
        Leave();
        EXPECT_EQ(m_date->Date(), c.expected) << c.keys << (c.enter ? " Enter" : "");
    }
    m_date->SetDate(Serial(1980, 3, 5));
    EXPECT_EQ(m_date->text(), QStringLiteral("05/03/80"));
}

// Two year digits typed into a four-digit year read the same on Enter and on Tab.
TEST_F(TsDateEditTest, TwoYearDigitsReadAlikeOnEnterAndOnLeaving)
{
    // With the clock in 2026, the window puts 76 at 1976 (50 years back) and 75 at 2075 (49 years
    // ahead). Each case is keyed once with Enter and once with Tab only, and both have to give the
    // same day.
    m_now = Serial(2026, 2, 10) + 0.5;
    const struct
    {
        const char *keys;
        double expected;
    } cases[] = {{"010399", Serial(1999, 3, 1)}, {"010324", Serial(2024, 3, 1)}, {"010376", Serial(1976, 3, 1)},
                 {"010375", Serial(2075, 3, 1)}};
    for (const auto &c : cases) {
        for (const bool enter : {true, false}) {
            Enter();
            m_date->SetDate(0);
            QTest::keyClicks(m_date, QString::fromLatin1(c.keys));
            if (enter)
                QTest::keyClick(m_date, Qt::Key_Return);
            Leave();
            EXPECT_EQ(m_date->Date(), c.expected) << c.keys << (enter ? " Enter" : " Tab");
        }
    }
}

TEST_F(TsDateEditTest, KeysStepTheDate)
{
    // On an empty edit, Up steps from today, so 15 June becomes 16 June, and the text is selected.
    QTest::keyClick(m_date, Qt::Key_Up);
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 16)) << "Up on an empty edit gives tomorrow";
    EXPECT_EQ(m_date->selectedText(), m_date->text());

    m_date->SetDate(Serial(2024, 3, 1));
    // Keypad minus on 1 March 2024 gives 29 February, because 2024 is a leap year; two keypad
    // pluses reach 2 March, and Down returns to 1 March.
    QTest::keyClick(m_date, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(m_date->Date(), Serial(2024, 2, 29));
    QTest::keyClick(m_date, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(m_date, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(m_date->Date(), Serial(2024, 3, 2));
    QTest::keyClick(m_date, Qt::Key_Down);
    EXPECT_EQ(m_date->Date(), Serial(2024, 3, 1));

    // "+" and "-" typed on the main keyboard change nothing; "t" is today.
    QTest::keyClicks(m_date, QStringLiteral("+-"));
    EXPECT_EQ(m_date->Date(), Serial(2024, 3, 1));
    QTest::keyClicks(m_date, QStringLiteral("t"));
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 15));

    // Not with Ctrl held, and not in a read-only edit.
    QTest::keyClick(m_date, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 15));
    m_date->setReadOnly(true);
    QTest::keyClick(m_date, Qt::Key_Up);
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 15));
}

TEST_F(TsDateEditTest, InvalidDateOnLeavingIsReported)
{
    QStringList messages;
    m_date->SetOnValidateError([&](QObject *sender, const QString &message) {
        EXPECT_EQ(sender, m_date);
        messages << message;
    });
    QTest::keyClicks(m_date, QStringLiteral("31022024"));
    Leave();
    // The message names the text as shown, and the rejected date reads as 0.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid date: 31/02/2024")});
    EXPECT_EQ(m_date->Date(), 0);
}

TEST_F(TsDateEditTest, InvalidDateOnLeavingTakesTheFocusBack)
{
    // The answerer clicks the message form's first button, so the dialog closes by itself.
    DialogAnswerer<TMessageForm> answer([](TMessageForm *form) {
        form->Buttons().front()->click();
        return true;
    });
    QTest::keyClicks(m_date, QStringLiteral("31022024"));
    Leave();
    // The dialog and the refocus happen in later event-loop rounds, so the check waits for both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.Done() && m_date->hasFocus(); }, 5000));
    // CheckValidDate(true) throws ConvertError for the bad text, while CheckValidDate(false) only
    // returns false.
    EXPECT_THROW(m_date->CheckValidDate(true), platform::ConvertError);
    EXPECT_FALSE(m_date->CheckValidDate(false));
}

// What the user reads is the library's message dialog over the edit's own form, its
// texts through the language file, not an untranslated box of the toolkit.
TEST_F(TsDateEditTest, InvalidDateIsTheLibrarysTranslatedDialogOverItsForm)
{
    // The application's display name comes before the dialog caption, joined by " - ".
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nuvato Deneme"));
    struct Seen
    {
        QWidget *parent = nullptr;
        QString caption, text;
        QStringList buttons;
        bool modal = false;
    };
    const struct
    {
        const char *what;
        bool english;
        const char *caption, *text, *button;
    } cases[] = {
        {"Turkish: the texts as they are", false, "Nuvato Deneme - Hata", "Geçersiz tarih: 31/02/2024", "Tamam"},
        {"a language file", true, "Nuvato Deneme - Error", "Invalid date: 31/02/2024", "OK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EnglishTranslator english;
        // The translator is installed only in the English case. The clear call below runs in both
        // cases, so the next iteration starts without a translator.
        if (c.english)
            ASSERT_TRUE(SetGlobalTranslator(&english));
        Seen seen;
        DialogAnswerer<TMessageForm> answer([&seen](TMessageForm *form) {
            seen.parent = form->parentWidget();
            seen.caption = form->windowTitle();
            seen.text = form->Message->text();
            seen.modal = form->isModal();
            for (const QPushButton *button : form->Buttons())
                seen.buttons << button->text();
            form->Buttons().front()->click();
            return true;
        });
        Enter();
        m_date->SetDate(0);
        QTest::keyClicks(m_date, QStringLiteral("31022024"));
        Leave();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Done(); }, 5000));
        ClearGlobalTranslator(&english);
        // The dialog's parent has to be the edit's window, not a top-level window of its own.
        EXPECT_EQ(seen.parent, &m_window) << "parented to the edit's form";
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(seen.text, QString::fromUtf8(c.text));
        EXPECT_EQ(seen.buttons, QStringList{QString::fromUtf8(c.button)});
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_date->hasFocus(); }, 2000));
    }
}

TEST_F(TsDateEditTest, LeavingKeepsTheDateWithinItsBounds)
{
    // A typed 2020 rises to the minimum of 1 January 2025, and a typed 2030 falls to the maximum
    // of 31 December 2025.
    m_date->SetMinDate(Serial(2025, 1, 1));
    m_date->SetMaxDate(Serial(2025, 12, 31));
    QTest::keyClicks(m_date, QStringLiteral("01012020"));
    Leave();
    EXPECT_EQ(m_date->Date(), Serial(2025, 1, 1));
    Enter();
    m_date->selectAll();
    QTest::keyClicks(m_date, QStringLiteral("01012030"));
    Leave();
    EXPECT_EQ(m_date->Date(), Serial(2025, 12, 31));
}

TEST_F(TsDateEditTest, BoundsRefuseCrossingAndMoveTheDate)
{
    // A new maximum below the current date moves the date down. After that, a minimum above the
    // maximum is ignored, and so is a maximum below the minimum. A maximum of 0 removes the bound.
    m_date->SetDate(Serial(2025, 6, 1));
    m_date->SetMaxDate(Serial(2025, 5, 1));
    EXPECT_EQ(m_date->Date(), Serial(2025, 5, 1)) << "a date above a new maximum moves down to it";
    m_date->SetMinDate(Serial(2025, 6, 1));
    EXPECT_EQ(m_date->MinDate(), 0) << "a minimum above the maximum is ignored";
    m_date->SetMinDate(Serial(2025, 4, 1));
    m_date->SetMaxDate(Serial(2025, 3, 1));
    EXPECT_EQ(m_date->MaxDate(), Serial(2025, 5, 1)) << "a maximum below the minimum is ignored";
    m_date->SetMaxDate(0);
    EXPECT_EQ(m_date->MaxDate(), 0);
}

TEST_F(TsDateEditTest, DateReadsTheTextAndModified)
{
    // The 0.75 fraction is dropped: Date always gives a whole day.
    m_date->SetDate(Serial(2024, 3, 5) + 0.75);
    EXPECT_EQ(m_date->Date(), Serial(2024, 3, 5)) << "always a whole day";
    EXPECT_TRUE(m_date->isModified());
    m_date->SetDate(Serial(2024, 3, 5));
    EXPECT_FALSE(m_date->isModified());
    // A typed, complete text is the date; an incomplete one is none.
    m_date->selectAll();
    // "0704202" leaves the last year digit blank, so no date yet; the final "3" makes it 7 April
    // 2023.
    QTest::keyClicks(m_date, QStringLiteral("0704202"));
    EXPECT_EQ(m_date->Date(), 0);
    QTest::keyClicks(m_date, QStringLiteral("3"));
    EXPECT_EQ(m_date->Date(), Serial(2023, 4, 7));
    // With DefaultToday on, an empty date reads as the clock's day.
    m_date->SetDefaultToday(true);
    m_date->SetDate(0);
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 15));
}

TEST_F(TsDateEditTest, FollowsTheLocale)
{
    m_date->SetDate(Serial(2024, 3, 5));
    // Changing the locale lays out the same date again: Turkish shows "05.03.2024", while the mask
    // keeps its '/' positions.
    m_date->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(m_date->text(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(m_date->GetDateMask(), QStringLiteral("!99/99/9999;1; "));
    m_date->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(m_date->text(), QStringLiteral("03/05/2024"));
    // dyDefault takes the year width from the locale's short format, which in the US case gives
    // two digits.
    m_date->SetYearDigits(dyDefault);
    EXPECT_EQ(m_date->GetDateFormat(), QStringLiteral("MM/DD/YY"));
    EXPECT_EQ(m_date->text(), QStringLiteral("03/05/24"));
    EXPECT_EQ(m_date->Date(), Serial(2024, 3, 5));
}

TEST_F(TsDateEditTest, BlanksChar)
{
    // A tab character is refused as the blank, which stays a space; '_' is accepted and appears in
    // both the text and the mask.
    m_date->SetBlanksChar(QChar(9));
    EXPECT_EQ(m_date->BlanksChar(), QLatin1Char(' '));
    m_date->SetBlanksChar(QLatin1Char('_'));
    EXPECT_EQ(m_date->text(), QStringLiteral("__/__/____"));
    EXPECT_EQ(m_date->GetDateMask(), QStringLiteral("!99/99/9999;1;_"));
    TypeAndEnter(QStringLiteral("05"));
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 5));
}

TEST_F(TsDateEditTest, ClickSelectsTheNumberUnderTheMouse)
{
    m_date->SetDate(Serial(2024, 3, 5));
    // The caret is placed at a position, and the click lands one pixel right of the caret's
    // centre, so it falls inside that character.
    const auto clickAt = [this](int position) {
        m_date->setCursorPosition(position);
        const QPoint point = m_date->cursorRect().center() + QPoint(1, 0);
        QTest::mouseClick(m_date, Qt::LeftButton, {}, point);
        return m_date->selectedText();
    };
    // Positions 1, 4 and 8 fall in the day, the month and the year, and each click selects the
    // whole group.
    EXPECT_EQ(clickAt(1), QStringLiteral("05"));
    EXPECT_EQ(clickAt(4), QStringLiteral("03"));
    EXPECT_EQ(clickAt(8), QStringLiteral("2024"));
    // Past the end of the text: the year without automatic selection.
    m_date->SetAutoSelect(false);
    // A click past the text's end, just left of the button, still selects the year when AutoSelect
    // is off.
    QTest::mouseClick(m_date, Qt::LeftButton, {}, QPoint(m_date->width() - m_date->ButtonWidth() - 4,
                                                          m_date->height() / 2));
    EXPECT_EQ(m_date->selectedText(), QStringLiteral("2024"));
}

TEST_F(TsDateEditTest, CalendarTakesTheSettingsAndGivesTheDate)
{
    m_date->SetDate(Serial(2024, 3, 5));
    m_date->SetCalendarHints({QStringLiteral("Önceki ay"), QStringLiteral("Sonraki ay"), QStringLiteral("Ay"),
                              QStringLiteral("Yıl"), QStringLiteral("fazla")});
    // Five hints are given and only four are kept.
    EXPECT_EQ(m_date->CalendarHints().size(), 4);
    m_date->SetWeekends(TsCustomDateEdit::dwSaturday | TsCustomDateEdit::dwSunday);
    m_date->SetStartOfWeek(TsCustomDateEdit::dowMonday);
    m_date->SetMinDate(Serial(2024, 1, 1));
    // No calendar exists until the first drop-down.
    EXPECT_EQ(m_date->Calendar(), nullptr);

    // Alt+Down opens the calendar from the keyboard.
    QTest::keyClick(m_date, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(m_date->DroppedDown());
    QCalendarWidget *calendar = m_date->Calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(calendar->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
    // Weekend days are drawn in red, while a weekday keeps no foreground brush.
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Friday).foreground().style(), Qt::NoBrush);
    // qt_calendar_prevmonth is the object name of QCalendarWidget's previous-month button, which
    // takes the first hint as its tooltip.
    EXPECT_EQ(calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_prevmonth"))->toolTip(),
              QStringLiteral("Önceki ay"));
    EXPECT_GE(m_date->CalendarWindow()->height(), 160);

    // Keys typed into the edit go to the open calendar.
    QTest::keyClick(m_date, Qt::Key_Right);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 6));
    QTest::keyClick(m_date, Qt::Key_Return);
    EXPECT_FALSE(m_date->DroppedDown());
    EXPECT_EQ(m_date->Date(), Serial(2024, 3, 6));
}

// --- the calendar's layout ------------------------------------------------------------

struct CalendarLayoutCase
{
    const char *what;
    const char *locale;
    bool showWeeks;
    bool showTodayBtn;
    // The existing comment explains 0; any other value is the point size the popup-font event
    // sets.
    int pointSize; // 0: the edit's own font
};

// Gives each calendar layout case a readable name in the output.
void PrintTo(const CalendarLayoutCase &c, std::ostream *os)
{
    *os << c.what;
}

const CalendarLayoutCase kCalendarLayoutCases[] = {
    {"C", "C", false, true, 0},
    {"Turkish", "tr_TR", false, true, 0},
    {"Turkish with week numbers", "tr_TR", true, true, 0},
    {"Turkish without the today button", "tr_TR", false, false, 0},
    {"Turkish in a large font", "tr_TR", true, true, 14},
    {"C in a small font", "C", false, true, 6},
};

class CalendarLayoutTest : public ::testing::TestWithParam<CalendarLayoutCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_window.ShowActive()); }
    TestWindow m_window;
};

// Everything of the calendar lies inside its window's frame: the month bar, the weekday
// names each whole in its column, all six week rows, and the today button.
TEST_P(CalendarLayoutTest, ShowsEveryRowAndWeekdayNameWhole)
{
    const CalendarLayoutCase &c = GetParam();
    auto *edit = m_window.Add(new TsDateEdit);
    edit->setLocale(QLocale(QString::fromLatin1(c.locale)));
    edit->SetShowWeeks(c.showWeeks);
    edit->SetShowTodayBtn(c.showTodayBtn);
    if (c.pointSize > 0)
        edit->SetOnGetPopupFont([&c](QObject *, QFont &font) { font.setPointSize(c.pointSize); });
    edit->SetDate(Serial(2025, 3, 1)); // March 2025 spans six weeks from Monday or Sunday
    edit->DropDown();
    ASSERT_TRUE(edit->DroppedDown());
    QWidget *popup = edit->CalendarWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QCalendarWidget *calendar = edit->Calendar();
    // contentsRect leaves out the popup's frame, so "inside" means inside that frame.
    const QRect inside = popup->contentsRect();

    // The child's top-left is mapped into the popup's coordinates, so nested children are checked
    // in the same space.
    const auto within = [&](QWidget *child) {
        return inside.contains(QRect(child->mapTo(popup, QPoint(0, 0)), child->size()));
    };
    EXPECT_TRUE(within(calendar)) << "calendar " << calendar->geometry().height() << " high in "
                                  << inside.height();
    auto *today = popup->findChild<QToolButton *>(QStringLiteral("TodayButton"));
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->isVisible(), c.showTodayBtn);
    if (c.showTodayBtn) {
        EXPECT_TRUE(within(today));
        EXPECT_GE(today->height(), today->fontMetrics().height());
    }
    for (QWidget *bar : calendar->findChildren<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
        EXPECT_TRUE(within(bar)) << "month bar";

    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(within(view)) << "day table";
    const QAbstractItemModel *model = view->model();
    // The first model row holds the weekday names, and the six rows after it hold the weeks.
    ASSERT_EQ(model->rowCount(), 7) << "the weekday names and six weeks";
    QStringList names;
    for (int column = 0; column < model->columnCount(); ++column)
        names << model->index(0, column).data().toString();
    // The locale's short Monday name has to be one of the header texts.
    EXPECT_TRUE(names.contains(QLocale(QString::fromLatin1(c.locale)).dayName(Qt::Monday, QLocale::ShortFormat)))
        << "weekday names in the edit's language: " << names.join(u' ').toStdString();
    const QRect viewport = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            // Hidden columns, such as week numbers when they are off, have no visible cell to
            // check.
            if (view->isColumnHidden(column))
                continue;
            const QRect cell = view->visualRect(index);
            EXPECT_TRUE(viewport.contains(cell)) << "row " << row << " column " << column;
            const QString text = index.data(Qt::DisplayRole).toString();
            QFont font = view->font();
            // A cell's own font from FontRole is used when it has one; otherwise the view's font
            // applies.
            if (const QVariant cellFont = index.data(Qt::FontRole); cellFont.isValid())
                font = cellFont.value<QFont>();
            EXPECT_GE(cell.width(), QFontMetrics(font).horizontalAdvance(text))
                << "row " << row << " column " << column << ": " << text.toStdString();
            EXPECT_GE(cell.height(), QFontMetrics(font).height()) << "row " << row << " column " << column;
        }
    }
    // The popup has to be at least 144 pixels high, plus 16 when the today button shows.
    EXPECT_GE(popup->height(), 144 + (c.showTodayBtn ? 16 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarLayoutTest, ::testing::ValuesIn(kCalendarLayoutCases));

TEST_F(TsDateEditTest, AcceptDateMayRefuse)
{
    int closeUps = 0;
    m_date->SetOnCloseUp([&](QObject *) { ++closeUps; });
    // The accept handler refuses any 13th of a month.
    m_date->SetOnAcceptDate([](QObject *, double &date, bool &accept) { accept = DaySerial::ToDate(date).day() != 13; });
    m_date->DropDown();
    m_date->Calendar()->setSelectedDate(QDate(2025, 6, 13));
    // Return on the popup offers the 13th, which is refused, so Date stays 0, yet the close-up
    // event still fires; the 14th is accepted.
    QTest::keyClick(m_date->CalendarWindow(), Qt::Key_Return);
    EXPECT_EQ(m_date->Date(), 0);
    EXPECT_EQ(closeUps, 1);
    m_date->DropDown();
    m_date->Calendar()->setSelectedDate(QDate(2025, 6, 14));
    QTest::keyClick(m_date->CalendarWindow(), Qt::Key_Return);
    EXPECT_EQ(m_date->Date(), Serial(2025, 6, 14));
    EXPECT_EQ(closeUps, 2);
}

TEST_F(TsDateEditTest, OneCalendarOpenAtATime)
{
    auto *second = m_window.Add(new TsDateEdit);
    m_date->DropDown();
    ASSERT_TRUE(m_date->DroppedDown());
    // Opening the second edit's calendar closes the first one.
    second->DropDown();
    EXPECT_TRUE(second->DroppedDown());
    EXPECT_FALSE(m_date->DroppedDown());
}

TEST_F(TsDateEditTest, CalendarDaysAskTheDayEvents)
{
    QList<double> asked;
    // Every day the calendar paints is reported, and the 1st of each month gets a bold font on
    // yellow.
    m_date->SetOnGetCellParams([&](QObject *, double date, QFont &font, QColor &background) {
        asked << date;
        if (DaySerial::ToDate(date).day() == 1) {
            font.setBold(true);
            background = Qt::yellow;
        }
    });
    QFont popupFont;
    // The font change that the handler makes is applied to the whole popup window.
    m_date->SetOnGetPopupFont([&](QObject *, QFont &font) {
        font.setPointSize(15);
        popupFont = font;
    });
    m_date->SetDate(Serial(2025, 6, 15));
    m_date->DropDown();
    // Grabbing the popup paints it, and the painting is what asks the cell event about each shown
    // day, including 1 June 2025.
    const QImage image = m_date->CalendarWindow()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(asked.contains(Serial(2025, 6, 1)));
    EXPECT_EQ(m_date->CalendarWindow()->font().pointSize(), 15);
    EXPECT_EQ(popupFont.pointSize(), 15);
}

} // namespace
