/*
 * Tests a check-list box whose items can carry values: checking items from a separated value list,
 * joining the checked values back, the comma-ended Oy_CheckedValues property, captions used when
 * no values are set, and the click hook. The List fixture builds four items but only three values,
 * so item D has none. States() reads every check box, so a case can compare all four at once.
 * Value matching ignores case, and values read back in the box's own spelling and item order.
 */
#include "OyCheckListBox.h"

#include "ControlsTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Items A..D, Values a1..c3 (D has no value).
struct List : testsupport::ApplicationFirst
{
    TOyCheckListBox box;
    List()
    {
        box.SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        box.SetValues({QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")});
    }
    QList<bool> States() const
    {
        QList<bool> s;
        for (int i = 0; i < box.count(); ++i)
            s << box.Checked(i);
        return s;
    }
};

// One row of the SetChecked table: the value text, the separator passed to both SetChecked and
// GetChecked, the expected check state of A..D, and the expected joined text.
struct SetCase
{
    const char *name;
    const char16_t *values;
    const char16_t *separator;
    QList<bool> states;
    const char16_t *joined;  // GetChecked with the same separator
};

// A blank separator splits on commas, and "A1" still checks a1 because case is ignored. In "b2,"
// the empty piece after the comma checks nothing, and D's missing value never matches an empty
// piece.
const SetCase kSetCases[] = {
    {"blank_separator_is_comma", u"A1,c3", u" ", {true, false, true, false}, u"a1,c3"},
    {"own_separator", u"b2;c3", u";", {false, true, true, false}, u"b2;c3"},
    {"trailing_separator_checks_nothing_more", u"b2,", u",", {false, true, false, false}, u"b2"},
    {"no_value_never_matches_blank", u",,", u",", {false, false, false, false}, u""},
};

class CheckListSet : public ::testing::TestWithParam<SetCase>
{
};

TEST_P(CheckListSet, ChecksByValueAndJoinsTheValues)
{
    const SetCase &c = GetParam();
    List l;
    // D is checked first so that each case also shows that SetChecked clears items its list does
    // not name.
    l.box.SetItemChecked(3, true);  // D: no value; SetChecked unchecks it
    l.box.SetChecked(QString::fromUtf16(c.values), QString::fromUtf16(c.separator));
    EXPECT_EQ(l.States(), c.states);
    EXPECT_EQ(l.box.GetChecked(QString::fromUtf16(c.separator)), QString::fromUtf16(c.joined));
    // The expected count is taken from the states, so {true, false, true, false} must give 2.
    EXPECT_EQ(l.box.GetCheckedCount(), int(std::count(c.states.begin(), c.states.end(), true)));
}

// The case name becomes the test's suffix, so gtest needs it to be letters, digits and underscores
// only.
INSTANTIATE_TEST_SUITE_P(Cases, CheckListSet, ::testing::ValuesIn(kSetCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CheckList, AnItemWithoutAValueAddsNothing)
{
    List l;
    l.box.SetItemChecked(0, true);
    l.box.SetItemChecked(3, true);
    // Only a1 contributes, because D has no value, so no separator appears whatever the empty
    // separator means.
    EXPECT_EQ(l.box.GetChecked(QString()), QStringLiteral("a1"));
    EXPECT_EQ(l.box.Oy_CheckedValues(), QStringLiteral("a1,"));
}

TEST(CheckList, CheckedValuesEndWithACommaAndReadBack)
{
    List l;
    // The input order and case are not kept: "C3,a1," reads back in item order and stored case as
    // "a1,c3,".
    l.box.SetOy_CheckedValues(QStringLiteral("C3,a1,"));
    EXPECT_EQ(l.States(), (QList<bool>{true, false, true, false}));
    EXPECT_EQ(l.box.Oy_CheckedValues(), QStringLiteral("a1,c3,"));
    // Unknown and empty pieces check nothing, and the earlier checks of A and C are cleared too.
    l.box.SetOy_CheckedValues(QStringLiteral(",zz,"));
    EXPECT_EQ(l.box.GetCheckedCount(), 0);
}

TEST(CheckList, WithoutValuesTheCaptionsServe)
{
    testsupport::Application();
    TOyCheckListBox box;
    box.SetItems({QStringLiteral("Bir"), QStringLiteral("Iki")});
    // Going through the Qt property system reaches the same setter: "iki," checks the caption
    // "Iki" regardless of case and reads back as "Iki,".
    box.setProperty("Oy_CheckedValues", QStringLiteral("iki,"));
    EXPECT_FALSE(box.Checked(0));
    EXPECT_TRUE(box.Checked(1));
    EXPECT_EQ(box.property("Oy_CheckedValues").toString(), QStringLiteral("Iki,"));
    box.SetOy_CheckedValues(QStringLiteral("bir,"));
    EXPECT_EQ(box.property("Oy_CheckedValues").toString(), QStringLiteral("Bir,"));
}

TEST(CheckList, TheUsersCheckRunsOnClickCheck)
{
    List l;
    int clicks = 0;
    l.box.OnClickCheck = [&](QObject *) { ++clicks; };
    // A check made by the program must not fire OnClickCheck.
    l.box.SetChecked(QStringLiteral("a1"), QString());
    EXPECT_EQ(clicks, 0) << "the program's checks are no clicks";
    l.box.show();
    // Key clicks only reach a shown, exposed widget. Space on the current row B is the user's
    // toggle, so it counts one click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l.box));
    l.box.setCurrentRow(1);
    QTest::keyClick(l.box.viewport(), Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(l.box.Checked(1));
}

} // namespace
