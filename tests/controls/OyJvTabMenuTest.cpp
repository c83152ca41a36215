/*
 * Checks TOyJvTabMenu, the tab strip that gets one tab per MDI child form registered through
 * MenuOlustur. MenuMain builds the MDI main window, puts an active menu in its top area, and
 * registers each child it adds. The tests drive forms through the MDI helpers: posting a close,
 * hiding, activating and retitling. They then read the strip's count, texts, selection, visibility
 * and Formlar(). Registration hooks into the form's header, so the later tests check those hooks
 * after the menu is cleared or deleted, and when other strips share the same form.
 */
#include "OyJvTabMenu.h"

#include "OyChromeTabsU.h"
#include "OySmartTabsU.h"

#include "MdiTestSupport.h"

#include <gtest/gtest.h>

using testsupport::ChildForm;
using testsupport::CloseKind;
using testsupport::Eventually;
using testsupport::MdiMain;

namespace {

// Fixture whose menu lives in the main window's top layout; the layout owns it unless a test
// deletes it first.
struct MenuMain : MdiMain
{
    MenuMain()
    {
        menu = new TOyJvTabMenu;
        Top->layout()->addWidget(menu);
        // Activated before any form is added. The switching test shows that an inactive menu holds
        // no tabs.
        menu->SetActive(true);
    }
    // Creates the child and registers it with the menu in one step; header false gives a form
    // without a title bar.
    ChildForm *Add(const QString &name, const QString &title, CloseKind kind = CloseKind::Free, bool header = true)
    {
        ChildForm *form = AddChild(name, title, kind, header);
        menu->MenuOlustur(form);
        return form;
    }
    TOyJvTabMenu *menu = nullptr;
};

} // namespace

TEST(JvTabMenu, OnlyFormsWithATitleBarAndAnUnusedNameGetATab)
{
    MenuMain main;
    // The first form has no title bar and the third reuses the name "F2", so only the second is
    // expected to get a tab.
    main.Add(QStringLiteral("F1"), QStringLiteral("Without"), CloseKind::Free, false);
    main.Add(QStringLiteral("F2"), QStringLiteral("With"));
    main.Add(QStringLiteral("F2"), QStringLiteral("Twin"));
    EXPECT_EQ(main.menu->count(), 1);
    EXPECT_EQ(main.menu->Formlar(), QStringList({"F2"}));
    EXPECT_EQ(main.menu->tabText(0), QStringLiteral("With"));
}

// With the default settings one tab leaves the strip hidden and a second makes it visible, so the
// threshold in effect is two.
TEST(JvTabMenu, VisibleFromMinVisibleTabOn)
{
    MenuMain main;
    ASSERT_TRUE(main.ShowActive());
    QPointer<ChildForm> first = main.Add(QStringLiteral("F1"), QStringLiteral("One"));
    EXPECT_FALSE(main.menu->isVisible());
    main.Add(QStringLiteral("F2"), QStringLiteral("Two"));
    EXPECT_TRUE(main.menu->isVisible());
    // Raising the threshold above the current count of two hides the strip at once, without any
    // form changing.
    main.menu->SetMinVisibleTab(3);
    EXPECT_FALSE(main.menu->isVisible());
    main.menu->SetMinVisibleTab(2);
    // The close is posted, so the test waits for the form to be destroyed. Dropping from two tabs
    // to one under a threshold of two must hide the strip again.
    oymdi::PostClose(first);
    ASSERT_TRUE(Eventually([&] { return first.isNull(); }));
    EXPECT_FALSE(main.menu->isVisible());
    EXPECT_EQ(main.menu->Formlar(), QStringList({"F2"}));
}

// length is the title's length, shown the number of title characters kept, and dots whether "..."
// is appended.
struct CaptionCase
{
    int length;
    int shown;
    bool dots;
};

class JvTabMenuCaption : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P(JvTabMenuCaption, CutToCaptionMaxSize)
{
    const CaptionCase &c = GetParam();
    MenuMain main;
    const QString title(c.length, u'x');
    main.Add(QStringLiteral("F"), title);
    const QString text = main.menu->tabText(0);
    // For a 60 character title the tab shows 27 characters plus three dots, 30 in all. A 27
    // character title stays whole.
    EXPECT_EQ(text.size(), c.shown + (c.dots ? 3 : 0));
    EXPECT_EQ(text.endsWith(QStringLiteral("...")), c.dots);
}

// 27 is the longest title kept whole, 28 the first one cut, and 0 checks that an empty title gives
// an empty tab with no dots.
INSTANTIATE_TEST_SUITE_P(Cases, JvTabMenuCaption,
                         ::testing::Values(CaptionCase{27, 27, false}, CaptionCase{28, 27, true},
                                           CaptionCase{60, 27, true}, CaptionCase{0, 0, false}));

TEST(JvTabMenu, TheCloseButtonClosesThatTabsFormNotTheSelectedOne)
{
    MenuMain main;
    QPointer<ChildForm> a = main.Add(QStringLiteral("A"), QStringLiteral("Alpha"));
    QPointer<ChildForm> b = main.Add(QStringLiteral("B"), QStringLiteral("Beta"));
    ASSERT_TRUE(main.ShowActive());
    // Tab 1 is made current so that a close on tab 0 can be told apart from closing the selected
    // tab.
    main.menu->setCurrentIndex(1);
    QWidget *button = main.menu->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(button, nullptr);
    int closing = -1;
    // The handler receives the index of the tab whose button was pressed, which must be 0 here
    // even though tab 1 is selected.
    main.menu->OnTabClosing = [&](QObject *, int index) { closing = index; };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(closing, 0);
    ASSERT_TRUE(Eventually([&] { return a.isNull(); }));
    EXPECT_FALSE(b.isNull());
    EXPECT_EQ(main.menu->Formlar(), QStringList({"B"}));
    EXPECT_EQ(main.menu->tabText(0), QStringLiteral("Beta"));
}

TEST(JvTabMenu, AHiddenFormKeepsItsTab)
{
    MenuMain main;
    // CloseKind::Hide makes closing this form hide it, so its tab is expected to stay and the
    // count remains two.
    QPointer<ChildForm> a = main.Add(QStringLiteral("A"), QStringLiteral("Alpha"), CloseKind::Hide);
    main.Add(QStringLiteral("B"), QStringLiteral("Beta"));
    ASSERT_TRUE(main.ShowActive());
    oymdi::PostClose(a);
    ASSERT_TRUE(Eventually([&] { return !a->isVisible(); }));
    EXPECT_EQ(main.menu->count(), 2);
    // Choosing its tab brings it back.
    main.menu->setCurrentIndex(1);
    // Tab 1 is made current first, so the click on tab 0 changes the selection rather than
    // reselecting it.
    QTest::mouseClick(main.menu, Qt::LeftButton, {}, main.menu->tabRect(0).center());
    ASSERT_TRUE(Eventually([&] { return a->isVisible() && main.Area->activeSubWindow() == oymdi::SubWindowOf(a); }));
}

TEST(JvTabMenu, ActivationSelectsTheTabAndTitlesFollow)
{
    MenuMain main;
    ChildForm *a = main.Add(QStringLiteral("A"), QStringLiteral("Alpha"));
    ChildForm *b = main.Add(QStringLiteral("B"), QStringLiteral("Beta"));
    ASSERT_TRUE(main.ShowActive());
    main.Area->setActiveSubWindow(oymdi::SubWindowOf(a));
    ASSERT_TRUE(Eventually([&] { return main.menu->currentIndex() == 0; }));
    // Retitling through the form header is expected to reach the tab text at once, with no event
    // processing in between.
    oymdi::FormHeader(b)->SetTitle(QStringLiteral("Beta yeni"));
    EXPECT_EQ(main.menu->tabText(1), QStringLiteral("Beta yeni"));
}

TEST(JvTabMenu, SwitchingActiveClearsAndHooksOfClearedTabsStayQuiet)
{
    MenuMain main;
    ChildForm *a = main.Add(QStringLiteral("A"), QStringLiteral("Alpha"));
    main.Add(QStringLiteral("B"), QStringLiteral("Beta"));
    ASSERT_TRUE(main.ShowActive());
    // Deactivating drops every tab and hides the strip. Reactivating does not bring the old tabs
    // back.
    main.menu->SetActive(false);
    EXPECT_EQ(main.menu->count(), 0);
    EXPECT_FALSE(main.menu->isVisible());
    main.menu->SetActive(true);
    // Forms registered before the clear still carry the menu's hooks. A title change, an
    // activation and a null MenuOlustur must all leave the count at zero.
    oymdi::FormHeader(a)->SetTitle(QStringLiteral("changed"));
    main.Area->setActiveSubWindow(oymdi::SubWindowOf(a));
    QCoreApplication::processEvents();
    EXPECT_EQ(main.menu->count(), 0);
    main.menu->MenuOlustur(nullptr);
}

TEST(JvTabMenu, AMenuDestroyedBeforeItsFormsLeavesThemInert)
{
    MenuMain main;
    QPointer<ChildForm> a = main.Add(QStringLiteral("A"), QStringLiteral("Alpha"));
    ASSERT_TRUE(main.ShowActive());
    // The menu is deleted while its form lives on. The form's later title change and close must
    // then run without touching the menu.
    delete main.menu;
    oymdi::FormHeader(a)->SetTitle(QStringLiteral("changed"));
    oymdi::PostClose(a);
    ASSERT_TRUE(Eventually([&] { return a.isNull(); }));
}

TEST(JvTabMenu, ThreeStripsOnOneFormAllFollowItsTitle)
{
    MenuMain main;
    auto *bar = new TOySmartTabs;
    auto *chrome = new TOyChromeTabs;
    main.Top->layout()->addWidget(bar);
    main.Top->layout()->addWidget(chrome);
    int earlier = 0;
    // AddChild is used directly so that the test's own title handler is set before any strip
    // registers the form.
    ChildForm *form = main.AddChild(QStringLiteral("A"), QStringLiteral("Alpha"), CloseKind::Free, true);
    oymdi::FormHeader(form)->SetOnTitleChange([&](QObject *) { ++earlier; });
    bar->AddForm(form);
    chrome->AddForm(form);
    main.menu->MenuOlustur(form);
    oymdi::FormHeader(form)->SetTitle(QStringLiteral("Alpha 2"));
    // The earlier handler still runs exactly once, so each strip's registration is expected to add
    // to the header's handler rather than replace it.
    EXPECT_EQ(earlier, 1);
    EXPECT_EQ(bar->GetTabName(0), QStringLiteral("Alpha 2"));
    EXPECT_EQ(chrome->tabText(0), QStringLiteral("Alpha 2"));
    EXPECT_EQ(main.menu->tabText(0), QStringLiteral("Alpha 2"));
}
