/*
 * Checks a check box bound to one field of an in-memory table. The Bound fixture builds the table,
 * appends a single row, links a data source to it and points the box at the field. The display
 * cases decide the tick by matching the stored value against the semicolon-separated checked and
 * unchecked lists. The click cases expect the record to enter edit state and the field to be
 * written at once, and a Cancel to restore the stored value. Further cases cover Space followed by
 * Post, a read-only link, a closed dataset and a box with no binding.
 */
#include "sDBCheckBox.h"

#include "ControlsTestSupport.h"
#include "OyMemoryData.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A memory table with one row whose DURUM (of the given type) holds value, and a check
// box bound to it in a shown window.
struct Bound : testsupport::TestWindow
{
    TOyMemoryData table;
    TDataSource source;
    // The default member initializer runs before the constructor body, so the box already exists
    // when the body configures it.
    TsDBCheckBox *box = Add(new TsDBCheckBox);

    Bound(TFieldType type, const QVariant &value, const QString &checked = QStringLiteral("True"),
          const QString &unchecked = QStringLiteral("False"))
    {
        // The checked and unchecked lists are set before the binding, so the first value shown
        // from the field is judged against them.
        box->SetValueChecked(checked);
        box->SetValueUnchecked(unchecked);
        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        // Only string fields are given a size, which is 10 characters; the other types pass 0.
        table.FieldDefs().Add(QStringLiteral("DURUM"), type, type == ftString ? 10 : 0);
        // The table has to be open before a record can be appended, and First makes that row the
        // current one for the link.
        table.Open();
        table.AppendRecord({1, value});
        table.First();
        // The link goes table to source, then source and field name to box; from then on the box
        // reflects the current row.
        source.SetDataSet(&table);
        box->SetDataSource(&source);
        box->SetDataField(QStringLiteral("DURUM"));
    }
    TField *Field() const { return table.FieldByName(QStringLiteral("DURUM")); }
};

struct ShowCase
{
    const char *name;
    TFieldType type;
    QVariant stored;
    const char *checked, *unchecked;
    bool ticked;
};

// "evet" ticks because it matches EVET in "E;EVET" whatever the case. "X" is in neither list and
// leaves the box unticked, as does a null value.
const ShowCase kShowCases[] = {
    {"boolean_true", ftBoolean, true, "True", "False", true},
    {"boolean_false", ftBoolean, false, "True", "False", false},
    {"null_is_unticked", ftBoolean, QVariant(), "True", "False", false},
    {"integer_one", ftInteger, 1, "1", "0", true},
    {"integer_zero", ftInteger, 0, "1", "0", false},
    {"text_any_case", ftString, QStringLiteral("evet"), "E;EVET", "H", true},
    {"text_not_listed", ftString, QStringLiteral("X"), "E;EVET", "H", false},
};

class DBCheckBoxShow : public ::testing::TestWithParam<ShowCase>
{
};

TEST_P(DBCheckBoxShow, TicksByTheFieldsValue)
{
    const ShowCase &c = GetParam();
    Bound b(c.type, c.stored, QString::fromLatin1(c.checked), QString::fromLatin1(c.unchecked));
    EXPECT_EQ(b.box->Checked(), c.ticked);
}

// The name generator turns each case's name into the test name, so names must stay letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DBCheckBoxShow, ::testing::ValuesIn(kShowCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ClickCase
{
    const char *name;
    TFieldType type;
    QVariant stored;
    const char *checked, *unchecked;
    QVariant written; // invalid: null
};

// A click on an unticked integer box writes the first entry of "1;2", which is 1. With an empty
// unchecked list, unticking writes null.
const ClickCase kClickCases[] = {
    {"boolean_ticked", ftBoolean, false, "True", "False", true},
    {"boolean_unticked", ftBoolean, true, "True", "False", false},
    {"integer_takes_the_first_checked_value", ftInteger, 0, "1;2", "0", 1},
    {"text_unticked", ftString, QStringLiteral("E"), "E", "H;HAYIR", QStringLiteral("H")},
    {"empty_unchecked_value_clears", ftString, QStringLiteral("E"), "E", "", QVariant()},
};

class DBCheckBoxClick : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(DBCheckBoxClick, AClickEditsAndWritesAtOnce)
{
    const ClickCase &c = GetParam();
    Bound b(c.type, c.stored, QString::fromLatin1(c.checked), QString::fromLatin1(c.unchecked));
    // The window has to be shown and active for the simulated mouse click to reach the box.
    ASSERT_TRUE(b.ShowActive());
    const bool before = b.box->Checked();
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_EQ(b.box->Checked(), !before);
    // The value is already in the field while the record is still in edit state, before any Post.
    EXPECT_EQ(b.table.State(), dsEdit);
    // Boolean fields are compared as booleans and the others as text, so the integer 1 is checked
    // as "1".
    if (c.type == ftBoolean)
        EXPECT_EQ(b.Field()->AsBoolean(), c.written.toBool());
    else if (c.written.isValid())
        EXPECT_EQ(b.Field()->AsString(), c.written.toString());
    else
        EXPECT_TRUE(b.Field()->IsNull());
    // Cancel throws the edit away, and the box has to follow the restored value.
    b.table.Cancel();
    EXPECT_EQ(b.box->Checked(), before) << "a cancel shows the stored value again";
}

INSTANTIATE_TEST_SUITE_P(Cases, DBCheckBoxClick, ::testing::ValuesIn(kClickCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DBCheckBox, SpaceTicksAndPostKeepsIt)
{
    Bound b(ftBoolean, false);
    ASSERT_TRUE(b.ShowActive());
    // Space acts on the focused widget, so the box takes focus first.
    b.box->setFocus();
    QTest::keyClick(b.box, Qt::Key_Space);
    b.table.Post();
    EXPECT_TRUE(b.Field()->AsBoolean());
    EXPECT_TRUE(b.box->Checked());
}

TEST(DBCheckBox, AReadOnlyLinkKeepsTheBox)
{
    Bound b(ftBoolean, false);
    b.box->SetReadOnly(true);
    ASSERT_TRUE(b.ShowActive());
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_FALSE(b.box->Checked());
    // The record stays in browse state, so nothing was edited.
    EXPECT_EQ(b.table.State(), dsBrowse);
    EXPECT_FALSE(b.Field()->AsBoolean());
}

TEST(DBCheckBox, AClosedDatasetUnticksAndKeepsTheBox)
{
    Bound b(ftBoolean, true);
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(b.box->Checked());
    // Closing the dataset leaves the box with no value to show, so it unticks, and later clicks
    // have no field to write to.
    b.table.Close();
    EXPECT_FALSE(b.box->Checked());
    QTest::mouseClick(b.box, Qt::LeftButton);
    EXPECT_FALSE(b.box->Checked()) << "nothing to write to";
}

TEST(DBCheckBox, AnUnboundBoxIsAPlainCheckBox)
{
    testsupport::TestWindow w;
    auto *box = w.Add(new TsDBCheckBox);
    ASSERT_TRUE(w.ShowActive());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->Checked());
}

} // namespace
