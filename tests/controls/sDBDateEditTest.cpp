/*
 * Checks a date edit bound to a date, date-time or timestamp field of an in-memory table. The
 * Bound fixture pins a UK locale for the dd/MM/yyyy layout and a fixed clock, and adds a second
 * line edit so that focus can leave the date edit. While browsing, the edit is read-only and shows
 * the day of the current record. Typing puts the record into edit state, and leaving or posting
 * writes the typed day while keeping any time part already stored. Other cases cover the caret
 * position, a read-only link, the calendar and an impossible date.
 */
#include "sDBDateEdit.h"

#include "ControlsTestSupport.h"
#include "FieldDataLink.h"
#include "OyMemoryData.h"
#include "SerialDate.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::FocusByTab;

namespace {

// The day serial of a date, with no time part.
double Day(int y, int m, int d)
{
    return DaySerial::FromDate(QDate(y, m, d));
}

// The serial of a date and time, with the time held as the fraction of a day.
double Moment(int y, int mo, int d, int h, int mi)
{
    return DaySerial::FromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi)));
}

// A memory table with one row whose TARIH (of the given type) holds value, and a date
// edit in the dd/MM/yyyy layout bound to it, in a shown window.
struct Bound : testsupport::TestWindow
{
    TOyMemoryData table;
    TDataSource source;
    TsDBDateEdit *edit = Add(new TsDBDateEdit);
    QLineEdit *other = Add(new QLineEdit);

    Bound(TFieldType type, const QVariant &value)
    {
        edit->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The clock is fixed at noon on 15 June 2025 (the day serial plus 0.5), so any completion
        // from "today" gives known results.
        edit->SetClock([] { return Day(2025, 6, 15) + 0.5; });
        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("TARIH"), type);
        table.Open();
        table.AppendRecord({1, value});
        table.First();
        source.SetDataSet(&table);
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("TARIH"));
    }
    TField *Field() const { return table.FieldByName(QStringLiteral("TARIH")); }
    // Focus arrives by Tab, as a user's would, and the caret then goes to position 0 so typed
    // digits overwrite the day first.
    bool Enter()
    {
        if (!FocusByTab(edit))
            return false;
        edit->setCursorPosition(0);
        return true;
    }
    bool Leave() { return FocusByTab(other); }
};

TEST(DBDateEdit, ShowsTheFieldsDate)
{
    Bound date(ftDate, Day(2024, 3, 5));
    EXPECT_EQ(date.edit->text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(date.edit->Date(), Day(2024, 3, 5));
    Bound moment(ftDateTime, Moment(2024, 3, 5, 14, 30));
    // Only the day shows; the 14:30 part does not appear in Date.
    EXPECT_EQ(moment.edit->Date(), Day(2024, 3, 5)) << "only the day shows";
    Bound none(ftDate, QVariant());
    // A null field reads as 0 and shows the mask's empty text.
    EXPECT_EQ(none.edit->Date(), 0);
    EXPECT_EQ(none.edit->text(), QStringLiteral("  /  /    "));
    EXPECT_TRUE(none.edit->isReadOnly()) << "read-only while browsing";
}

TEST(DBDateEdit, FollowsTheRecord)
{
    Bound b(ftDate, Day(2024, 3, 5));
    // The appended row becomes the current record, and the edit follows it.
    b.table.AppendRecord({2, Day(2023, 12, 31)});
    EXPECT_EQ(b.edit->Date(), Day(2023, 12, 31));
    b.table.First();
    EXPECT_EQ(b.edit->Date(), Day(2024, 3, 5));
    // A display change that comes from moving between records must not count as a user
    // modification.
    EXPECT_FALSE(b.edit->DataLink()->IsModified()) << "showing a record is no change of the user's";
}

struct WriteCase
{
    const char *name;
    TFieldType type;
    QVariant stored;
    const char *keys;  // typed from the start; "" clears the text
    QVariant expected; // invalid: null
};

// The keys fill the mask from the start: "07082023" becomes 07/08/2023, which is 7 August 2023.
// For date-time fields, the stored 14:30 or 09:15 is kept on the new day.
const WriteCase kWriteCases[] = {
    {"date_field", ftDate, Day(2024, 3, 5), "07082023", Day(2023, 8, 7)},
    {"null_date_field", ftDate, QVariant(), "01022024", Day(2024, 2, 1)},
    {"date_time_keeps_its_time", ftDateTime, Moment(2024, 3, 5, 14, 30), "07082023", Moment(2023, 8, 7, 14, 30)},
    {"timestamp_keeps_its_time", ftTimeStamp, Moment(2024, 3, 5, 9, 15), "10102010", Moment(2010, 10, 10, 9, 15)},
    {"cleared_text_clears_the_field", ftDate, Day(2024, 3, 5), "", QVariant()},
};

class DBDateEditWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(DBDateEditWrite, TypingAndLeavingWritesTheField)
{
    const WriteCase &c = GetParam();
    Bound b(c.type, c.stored);
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(b.Enter());
    // An empty key string means selecting everything and deleting it, which blanks the text.
    if (*c.keys) {
        QTest::keyClicks(b.edit, QString::fromLatin1(c.keys));
    } else {
        b.edit->selectAll();
        QTest::keyClick(b.edit, Qt::Key_Delete);
    }
    EXPECT_EQ(b.table.State(), dsEdit) << "typing puts the record into edit state";
    EXPECT_FALSE(b.edit->isReadOnly());
    ASSERT_TRUE(b.Leave());
    if (c.expected.isValid())
        EXPECT_EQ(DaySerial::ToDateTime(b.Field()->AsDateTime()), DaySerial::ToDateTime(c.expected.toDouble()));
    else
        EXPECT_TRUE(b.Field()->IsNull());
    // After Post, the edit goes back to read-only browsing.
    b.table.Post();
    EXPECT_TRUE(b.edit->isReadOnly()) << "read-only again after the post";
}

INSTANTIATE_TEST_SUITE_P(Cases, DBDateEditWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DBDateEdit, PostingWritesWhatWasTyped)
{
    Bound b(ftDate, Day(2024, 3, 5));
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(b.Enter());
    // "09" overwrites the day digits 05, and Post alone, without leaving the edit, writes 9 March
    // 2024.
    QTest::keyClicks(b.edit, QStringLiteral("09"));
    b.table.Post();
    EXPECT_EQ(b.Field()->AsDateTime(), Day(2024, 3, 9));
}

TEST(DBDateEdit, TheFirstKeyKeepsTheCaretWhereItIs)
{
    // Entering edit state with the first key must not lay the text out again.
    Bound b(ftDate, Day(2024, 3, 5));
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(b.Enter());
    // Position 3 is the first month digit in dd/MM/yyyy, so "11" replaces 03 and gives 5 November
    // 2024; if the first key laid the text out again, the caret would move and the digits would
    // land elsewhere.
    b.edit->setCursorPosition(3);
    QTest::keyClicks(b.edit, QStringLiteral("11"));
    ASSERT_TRUE(b.Leave());
    EXPECT_EQ(b.Field()->AsDateTime(), Day(2024, 11, 5));
}

TEST(DBDateEdit, AReadOnlyLinkTakesNoKeys)
{
    Bound b(ftDate, Day(2024, 3, 5));
    b.edit->SetReadOnly(true);
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(b.Enter());
    // With a read-only link the keys are dropped, and DropDown opens nothing.
    QTest::keyClicks(b.edit, QStringLiteral("07"));
    EXPECT_EQ(b.table.State(), dsBrowse);
    EXPECT_EQ(b.edit->Date(), Day(2024, 3, 5));
    b.edit->DropDown();
    EXPECT_FALSE(b.edit->DroppedDown()) << "no calendar without edit state";
}

TEST(DBDateEdit, TheCalendarEditsTheRecord)
{
    Bound b(ftDate, Day(2024, 3, 5));
    ASSERT_TRUE(b.ShowActive());
    // Opening the calendar is enough on its own to put the record into edit state.
    b.edit->DropDown();
    EXPECT_EQ(b.table.State(), dsEdit);
    EXPECT_TRUE(b.edit->DroppedDown());
    b.edit->CloseUp();
}

TEST(DBDateEdit, AnImpossibleDateIsNotWritten)
{
    Bound b(ftDate, Day(2024, 3, 5));
    QStringList refused;
    // The handler collects each refusal message.
    b.edit->SetOnValidateError([&refused](QObject *, const QString &message) { refused << message; });
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(b.Enter());
    // "3102" replaces the day and the month but keeps the year, giving 31/02/2024, which has no
    // such day.
    QTest::keyClicks(b.edit, QStringLiteral("3102"));
    ASSERT_TRUE(b.Leave());
    EXPECT_EQ(refused.size(), 1) << "31 February is refused";
    EXPECT_EQ(b.Field()->AsDateTime(), Day(2024, 3, 5)) << "the field keeps its day";
}

} // namespace
