/*
 * Checks a time edit bound through a data source to the date-time field ZAMAN of a one-row
 * in-memory table. The Bound fixture builds and opens the table, appends the row and binds the
 * edit. Each test then shows the window, types or presses keys, and checks the dataset state, the
 * stored value and the shown text. The posting cases come from a parameter table of stored value,
 * keys and expected result. Other tests cover the T key with a fixed clock, leaving the edit, a
 * read-only link, the serial 1.0, and a data source destroyed before the edit.
 */
#include "OyDBEdit.h"

#include "ControlsTestSupport.h"
#include "FieldDataLink.h"
#include "MemTable.h"
#include "SerialDate.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using platform::SerialDate::FromDateTime;
using platform::SerialDate::ToDateTime;

namespace {

// A table with one row whose ZAMAN holds value (null: an invalid QVariant), and a time
// edit bound to it in a shown window.
struct Bound : testsupport::TestWindow
{
    // The table and source are declared before the edit, so both exist when the constructor binds
    // the edit to them.
    TMemTable table;
    TDataSource source;
    // Created through the window's Add, so the edit sits in the window that ShowActive shows;
    // other is a second control that the focus can move to.
    TOyDBTimeEdit *edit = Add(new TOyDBTimeEdit);
    QLineEdit *other = Add(new QLineEdit);

    // The order matters: field definitions come before Open, the row is appended to the open
    // table, and First makes it current before the edit is bound, so the edit shows that row's
    // ZAMAN.
    explicit Bound(const QVariant &value)
    {
        table.FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
        table.FieldDefs().Add(QStringLiteral("ZAMAN"), ftDateTime);
        table.Open();
        table.AppendRecord({1, value});
        table.First();
        source.SetDataSet(&table);
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("ZAMAN"));
    }
    TField *Field() const { return table.FieldByName(QStringLiteral("ZAMAN")); }
    // The caret goes to position 0 first, so the keys overwrite the masked text from the hour
    // onwards.
    void Type(const QString &keys)
    {
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, keys);
    }
};

// Builds the serial date-time of a day and clock time, for example At(2024, 3, 5, 14, 30) for
// 14:30 on 5 March 2024, wrapped in a QVariant so it can also stand as a row value.
QVariant At(int y, int mo, int d, int h, int mi)
{
    return FromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi)));
}

struct PostCase
{
    const char *name;
    QVariant stored;
    const char *keys;        // typed from the start of the text; "" clears it
    QVariant expected;       // invalid: null
};

// A null field gets day zero (30 Dec 1899) under the typed time, and clearing the text posts null.
const PostCase kPostCases[] = {
    {"keeps_the_day", At(2024, 3, 5, 10, 0), "1430", At(2024, 3, 5, 14, 30)},
    {"null_field_takes_day_zero", QVariant(), "0815", At(1899, 12, 30, 8, 15)},
    {"day_before_the_scale_start_kept", At(1899, 12, 1, 10, 0), "1430", At(1899, 12, 1, 14, 30)},
    {"cleared_stores_null", At(2024, 3, 5, 10, 0), "", QVariant()},
};

class DBTimeEditPost : public ::testing::TestWithParam<PostCase>
{
};

TEST_P(DBTimeEditPost, TypingAndPosting)
{
    const PostCase &c = GetParam();
    Bound b(c.stored);
    ASSERT_TRUE(b.ShowActive());
    // In browse state the edit refuses input; the first accepted key puts the record into edit
    // state and lifts read-only.
    EXPECT_TRUE(b.edit->isReadOnly()) << "read-only while browsing";
    if (c.stored.isValid())
        EXPECT_EQ(b.edit->Text(), QStringLiteral("10:00"));
    else
        EXPECT_EQ(b.edit->Text(), QStringLiteral("  :  "));
    // An empty key string means clearing: select everything and delete it with Backspace.
    if (*c.keys) {
        b.Type(QString::fromLatin1(c.keys));
    } else {
        b.edit->selectAll();
        QTest::keyClick(b.edit, Qt::Key_Backspace);
    }
    EXPECT_EQ(b.table.State(), dsEdit) << "typing puts the record into edit state";
    EXPECT_FALSE(b.edit->isReadOnly());
    b.table.Post();
    if (!c.expected.isValid()) {
        EXPECT_TRUE(b.Field()->IsNull());
    } else {
        // Both sides are turned into QDateTime before comparing, not compared as raw serial
        // doubles.
        EXPECT_EQ(ToDateTime(b.Field()->AsDateTime()), ToDateTime(c.expected.toDouble()));
    }
    // After Post the record is back in browse state, so the edit is read-only again.
    EXPECT_TRUE(b.edit->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(Cases, DBTimeEditPost, ::testing::ValuesIn(kPostCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DBTimeEdit, TWritesTheCurrentMoment)
{
    Bound b(At(2024, 3, 5, 10, 0));
    ASSERT_TRUE(b.ShowActive());
    const double now = At(2025, 6, 7, 9, 41).toDouble();
    // Clock is replaced by a lambda returning a fixed serial, so the value written by T is known:
    // 9:41 on 7 June 2025.
    b.edit->Clock = [now] { return now; };
    QTest::keyClick(b.edit, Qt::Key_T);
    EXPECT_EQ(b.table.State(), dsEdit);
    EXPECT_DOUBLE_EQ(b.Field()->AsDateTime(), now);
    EXPECT_EQ(b.edit->Text(), QStringLiteral("09:41")) << "the field's change shows, not the letter";
}

// With no data source the T key is swallowed and leaves the text as it was.
TEST(DBTimeEdit, TWithoutADataSourceIsOnlyConsumed)
{
    testsupport::TestWindow w;
    auto *edit = w.Add(new TOyDBTimeEdit);
    ASSERT_TRUE(w.ShowActive());
    const QString before = edit->Text();
    QTest::keyClick(edit, Qt::Key_T);
    EXPECT_EQ(edit->Text(), before);
}

TEST(DBTimeEdit, LeavingWritesTheTimeIntoTheField)
{
    Bound b(At(2024, 3, 5, 10, 0));
    ASSERT_TRUE(b.ShowActive());
    // The edit gets the focus by Tab, so the later Tab to other is a real focus-out that writes
    // the time.
    ASSERT_TRUE(testsupport::FocusByTab(b.edit));
    // Typing "11" over "10:00" changes only the hour, so the field becomes 11:00 on the stored day
    // of 5 March 2024.
    b.Type(QStringLiteral("11"));
    ASSERT_TRUE(testsupport::FocusByTab(b.other));
    EXPECT_EQ(b.table.State(), dsEdit);
    EXPECT_EQ(ToDateTime(b.Field()->AsDateTime()), ToDateTime(At(2024, 3, 5, 11, 0).toDouble()));
}

TEST(DBTimeEdit, AReadOnlyLinkTakesNoKeys)
{
    Bound b(At(2024, 3, 5, 10, 0));
    // The link is made read-only before the window shows; typed keys then leave the dataset in
    // browse state and the text at 10:00.
    b.edit->SetReadOnly(true);
    ASSERT_TRUE(b.ShowActive());
    b.Type(QStringLiteral("14"));
    EXPECT_EQ(b.table.State(), dsBrowse);
    EXPECT_EQ(b.edit->Text(), QStringLiteral("10:00"));
}

TEST(DBTimeEdit, AMomentAtTheEmptyTimesValueStillShowsItsTime)
{
    // 31 Dec 1899 00:00 is the serial 1.0, the empty time's value: it shows as 00:00 and
    // posting it unchanged keeps it.
    Bound b(1.0);
    EXPECT_EQ(b.edit->Text(), QStringLiteral("00:00"));
    b.table.Edit();
    // Modified marks the link as changed, so Post writes the edit's unchanged 00:00 back into the
    // field.
    b.edit->DataLink()->Modified();
    b.table.Post();
    EXPECT_DOUBLE_EQ(b.Field()->AsDateTime(), 1.0);
}

TEST(DBTimeEdit, AFreedDataSourceIsDropped)
{
    testsupport::TestWindow w;
    auto *edit = w.Add(new TOyDBTimeEdit);
    TMemTable table;
    table.FieldDefs().Add(QStringLiteral("ZAMAN"), ftDateTime);
    table.Open();
    {
        TDataSource source;
        source.SetDataSet(&table);
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("ZAMAN"));
    }
    // Once the data source is destroyed at the end of the block, the edit no longer holds it and
    // shows the empty mask.
    EXPECT_EQ(edit->DataSource(), nullptr);
    EXPECT_EQ(edit->Text(), QStringLiteral("  :  "));
}

} // namespace
