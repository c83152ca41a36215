/*
 * Checks a combo box whose style switches between free typing and a fixed list. In the list style,
 * SetText selects the matching item, and an index past the items selects nothing. The style can
 * also be set through the property system by its enumerator's name. The second check counts
 * events: a change made in code raises only OnChange, while a key from the user raises both
 * OnChange and OnClick.
 */
#include "sComboBox.h"

#include "AppTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SComboBox, StyleChoosesTypingOrChoosing)
{
    testsupport::Application();
    TsComboBox box;
    box.SetItems({QStringLiteral("Bir"), QStringLiteral("İki")});
    EXPECT_TRUE(box.isEditable());
    box.SetText(QStringLiteral("serbest"));
    EXPECT_EQ(box.Text(), QStringLiteral("serbest"));
    box.SetStyle(csDropDownList);
    EXPECT_FALSE(box.isEditable());
    box.SetText(QStringLiteral("İki"));
    EXPECT_EQ(box.ItemIndex(), 1);
    // Only two items exist, so 7 is past the end and the index falls back to -1.
    box.SetItemIndex(7);
    EXPECT_EQ(box.ItemIndex(), -1) << "an index past the items selects nothing";
    // The style is given as its enumerator's name in a string.
    EXPECT_TRUE(box.setProperty("Style", QStringLiteral("csDropDown")));
    EXPECT_TRUE(box.isEditable());
}

TEST(SComboBox, OneChangeEventPerChangeAndClicksOnlyFromTheUser)
{
    testsupport::Application();
    TsComboBox box;
    box.SetStyle(csDropDownList);
    box.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int changes = 0, clicks = 0;
    box.SetOnChange([&](QObject *) { ++changes; });
    box.SetOnClick([&](QObject *) { ++clicks; });
    box.SetItemIndex(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 0);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // In the list style, Down moves the selection from index 1 to 2, and because a key caused it,
    // this change also counts as a click.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(clicks, 1);
}

} // namespace
