/*
 * Tests a data-aware combo bound through a TDataSource to a string field of an in-memory table.
 * Bound defines the DURUM field, opens the table, appends one row holding the given value and
 * moves to it. It then gives the combo items Open and Closed with values O and C and binds it
 * last. The tests check how a stored value selects an item and how a choice or typed text is
 * written back and noticed. They also cover a null field, values that match no item drawn in a
 * colour, the drawing lock and a read-only link.
 */
#include "OyDBComboBox.h"

#include "ControlsTestSupport.h"
#include "MemTable.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A table with one row whose DURUM holds value and a combo bound to it.
struct Bound : testsupport::TestWindow
{
    TMemTable table;
    TDataSource source;
    TOyDBComboBox *combo = Add(new TOyDBComboBox);

    explicit Bound(const QVariant &value, bool enableValues = true)
    {
        table.FieldDefs().Add(QStringLiteral("DURUM"), ftString, 10);
        table.Open();
        table.AppendRecord({value});
        table.First();
        combo->SetItems({QStringLiteral("Open"), QStringLiteral("Closed")});
        combo->SetValues({QStringLiteral("O"), QStringLiteral("C")});
        combo->SetEnableValues(enableValues);
        source.SetDataSet(&table);
        combo->SetDataSource(&source);
        combo->SetDataField(QStringLiteral("DURUM"));
    }
    // Looks the field up by name on each call.
    TField *Field() const { return table.FieldByName(QStringLiteral("DURUM")); }
};

// How many pixels of the combo's face are close to colour.
int PixelsOf(QWidget *w, const QColor &colour)
{
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                qAbs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

TEST(DBComboBox, AStoredValueSelectsItsItemAndAChoiceWritesItsValue)
{
    Bound b(QStringLiteral("c"));
    ASSERT_TRUE(b.ShowActive());
    // With values enabled, the combo is expected to be a drop-down list.
    EXPECT_EQ(b.combo->Style(), csDropDownList);
    EXPECT_EQ(b.combo->ItemIndex(), 1) << "found without regard to case";
    EXPECT_EQ(b.combo->Text(), QStringLiteral("Closed"));
    EXPECT_TRUE(b.combo->ItemState());
    int notices = 0;
    b.combo->OnDataChange = [&](QObject *) { ++notices; };
    b.combo->setFocus();
    // Up from Closed to Open puts the table into edit and writes "O", firing OnDataChange once.
    // Posting keeps both the value and the selection.
    QTest::keyClick(b.combo, Qt::Key_Up);
    EXPECT_EQ(b.combo->ItemIndex(), 0);
    EXPECT_EQ(b.table.State(), dsEdit);
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("O"));
    EXPECT_EQ(notices, 1);
    b.table.Post();
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("O"));
    EXPECT_EQ(b.combo->ItemIndex(), 0);
}

TEST(DBComboBox, WithoutValuesTheItemTextIsStored)
{
    Bound b(QStringLiteral("Open"), false);
    // Without values the style is csDropDown (see the next test), so the list style is set and the
    // data reread before checking.
    b.combo->SetStyle(csDropDownList);
    b.combo->RefreshData();
    ASSERT_TRUE(b.ShowActive());
    EXPECT_EQ(b.combo->ItemIndex(), 0);
    QTest::keyClick(b.combo, Qt::Key_Down);
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("Closed"));
}

TEST(DBComboBox, ATypedValueIsWrittenAsItIsTyped)
{
    Bound b(QStringLiteral("x"), false);
    ASSERT_TRUE(b.ShowActive());
    EXPECT_EQ(b.combo->Style(), csDropDown);
    EXPECT_EQ(b.combo->Text(), QStringLiteral("x"));
    ASSERT_TRUE(testsupport::FocusByTab(b.combo));
    // Selecting all first makes the typing replace "x". The field holds exactly the typed "AB"
    // while the table is in edit.
    b.combo->lineEdit()->selectAll();
    QTest::keyClicks(b.combo->lineEdit(), QStringLiteral("AB"));
    EXPECT_EQ(b.table.State(), dsEdit);
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("AB"));
}

TEST(DBComboBox, ANullFieldSelectsNothing)
{
    // Braces keep this from parsing as a function declaration, which Bound b(QVariant()) would be.
    Bound b{QVariant()};
    EXPECT_EQ(b.combo->ItemIndex(), -1);
    EXPECT_FALSE(b.combo->ItemState());
}

struct OutCase
{
    const char *name;
    bool control;
    bool handler;  // OutValueControl makes it blue and changes the text
    QColor expected;
};

// Without a handler, a value that matches no item is drawn red. The handler replaces both the text
// and the colour.
const OutCase kOutCases[] = {
    {"red_by_default", true, false, QColor(255, 0, 0)},
    {"colour_and_text_by_the_handler", true, true, QColor(0, 0, 255)},
};

class DBComboBoxOutValue : public ::testing::TestWithParam<OutCase>
{
};

TEST_P(DBComboBoxOutValue, IsDrawnInItsColour)
{
    const OutCase &c = GetParam();
    // "XXXXXXXX" matches neither O nor C, so no item is selected and the raw value is what gets
    // drawn.
    Bound b(QStringLiteral("XXXXXXXX"));
    b.combo->resize(160, 26);
    if (c.handler)
        b.combo->OutValueControl = [](QString &value, QColor &colour) {
            value = QStringLiteral("WWWWWWWW");
            colour = QColor(0, 0, 255);
        };
    b.combo->SetOutItemControl(c.control);
    b.combo->RefreshData();
    ASSERT_TRUE(b.ShowActive());
    EXPECT_EQ(b.combo->ItemIndex(), -1);
    EXPECT_EQ(b.combo->OutValue(), c.handler ? QStringLiteral("WWWWWWWW") : QStringLiteral("XXXXXXXX"));
    EXPECT_GT(PixelsOf(b.combo, c.expected), 10);
    // With the switch off, not one pixel of the colour may remain.
    b.combo->SetOutItemControl(false);
    EXPECT_EQ(PixelsOf(b.combo, c.expected), 0) << "without the switch nothing is drawn in that colour";
}

INSTANTIATE_TEST_SUITE_P(Cases, DBComboBoxOutValue, ::testing::ValuesIn(kOutCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DBComboBox, TheRedrawGateHoldsTheItemIndex)
{
    Bound b(QStringLiteral("C"));
    // While drawing is locked, SetItemIndex is ignored and Closed stays selected. Once unlocked it
    // moves, but the table is only browsing, so the field keeps "C".
    b.combo->LockDrawing();
    b.combo->SetItemIndex(0);
    EXPECT_EQ(b.combo->ItemIndex(), 1);
    b.combo->UnlockDrawing();
    b.combo->SetItemIndex(0);
    EXPECT_EQ(b.combo->ItemIndex(), 0);
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("C")) << "browsing: nothing is written";
}

TEST(DBComboBox, AReadOnlyLinkWritesNothing)
{
    Bound b(QStringLiteral("C"));
    b.combo->SetReadOnly(true);
    ASSERT_TRUE(b.ShowActive());
    // Even with the table in edit, a read-only link must not write the choice.
    b.table.Edit();
    QTest::keyClick(b.combo, Qt::Key_Up);
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("C"));
}

} // namespace
