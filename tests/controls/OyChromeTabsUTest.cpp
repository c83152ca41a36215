/*
 * Tests a tab strip that mirrors the child forms of an MDI area. The strip keeps one tab per form.
 * Its close button or a plain middle click asks the form to close, and the tab goes only once the
 * form is freed or hidden. Choosing a tab activates or restores its form, activating a form
 * selects its tab, and titles follow the form. The strip also runs the shortcuts of a main menu
 * that no form owns, and does so neither under a modal dialog nor after it is destroyed. Each test
 * adds forms with AddChild, hands them to the strip with AddForm, then shows the window with
 * ShowActive.
 */
#include "OyChromeTabsU.h"

#include "MdiTestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::ChildForm;
using testsupport::CloseKind;
using testsupport::Eventually;
using testsupport::MdiMain;

namespace {

// Puts the strip into the main window's top layout and calls Loaded on it before any test adds a
// form.
struct ChromeMain : MdiMain
{
    ChromeMain()
    {
        strip = new TOyChromeTabs;
        Top->layout()->addWidget(strip);
        strip->Loaded();
    }
    // Gives the centre of a tab in the strip's own coordinates, which is where the mouse clicks
    // below land.
    QPoint TabCentre(int index) const { return strip->tabRect(index).center(); }
    TOyChromeTabs *strip = nullptr;
};

} // namespace

// How the target form answers a close (freed, hidden or refused) and whether its tab should remain
// afterwards.
struct ChromeCloseCase
{
    const char *what;
    CloseKind kind;
    bool tabStays;
};

class ChromeClose : public ::testing::TestWithParam<ChromeCloseCase>
{
};

TEST_P(ChromeClose, TheCloseButtonClosesTheFormAndItsHookDecidesOnTheTab)
{
    const ChromeCloseCase &c = GetParam();
    ChromeMain main;
    // The extra form keeps a tab alive, so the final check on tabText(0) shows that the target's
    // tab is the one that went.
    ChildForm *keep = main.AddChild(QStringLiteral("K"), QStringLiteral("Keep"), CloseKind::Free);
    // A QPointer becomes null when the freed form is deleted, which is what the Free case waits
    // for.
    QPointer<ChildForm> form = main.AddChild(QStringLiteral("F"), QStringLiteral("Target"), c.kind);
    main.strip->AddForm(keep);
    main.strip->AddForm(form);
    ASSERT_TRUE(main.ShowActive());
    ASSERT_EQ(main.strip->count(), 2);
    QWidget *button = main.strip->tabButton(1, QTabBar::RightSide);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The strip never removes the tab itself.
    EXPECT_EQ(main.strip->count(), 2);
    // Each kind has its own end state to wait for: deletion for Free, invisibility for Hide. A
    // refused close has nothing to wait for, so pending events are run once.
    if (c.kind == CloseKind::Free)
        ASSERT_TRUE(Eventually([&] { return form.isNull(); })) << c.what;
    else if (c.kind == CloseKind::Hide)
        ASSERT_TRUE(Eventually([&] { return !form->isVisible(); })) << c.what;
    else
        QCoreApplication::processEvents();
    EXPECT_EQ(main.strip->count(), c.tabStays ? 2 : 1) << c.what;
    EXPECT_EQ(main.strip->tabText(0), QStringLiteral("Keep"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromeClose,
                         ::testing::Values(ChromeCloseCase{"a freed form loses its tab", CloseKind::Free, false},
                                           ChromeCloseCase{"a hidden form loses its tab too", CloseKind::Hide, false},
                                           ChromeCloseCase{"a refused close keeps it", CloseKind::Refuse, true}));

TEST(ChromeTabs, MiddleClickClosesOnlyWithoutModifiers)
{
    ChromeMain main;
    QPointer<ChildForm> form = main.AddChild(QStringLiteral("F"), QStringLiteral("Target"), CloseKind::Free);
    main.strip->AddForm(form);
    ASSERT_TRUE(main.ShowActive());
    // A middle click with Ctrl held must leave the form alone. The plain middle click that follows
    // frees it and leaves no tabs.
    QTest::mouseClick(main.strip, Qt::MiddleButton, Qt::ControlModifier, main.TabCentre(0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isNull());
    QTest::mouseClick(main.strip, Qt::MiddleButton, {}, main.TabCentre(0));
    ASSERT_TRUE(Eventually([&] { return form.isNull(); }));
    EXPECT_EQ(main.strip->count(), 0);
}

TEST(ChromeTabs, ChoosingATabBringsItsFormForwardAndActivationSelectsIt)
{
    ChromeMain main;
    ChildForm *a = main.AddChild(QStringLiteral("A"), QStringLiteral("Alpha"), CloseKind::Free, true);
    ChildForm *b = main.AddChild(QStringLiteral("B"), QStringLiteral("Beta"), CloseKind::Free);
    main.strip->AddForm(a);
    main.strip->AddForm(b);
    // Adding b a second time must not add a second tab, as the count of 2 shows.
    main.strip->AddForm(b);
    ASSERT_TRUE(main.ShowActive());
    ASSERT_EQ(main.strip->count(), 2);
    EXPECT_GE(main.strip->tabRect(0).width(), TOyChromeTabs::kMinTabWidth);
    QTest::mouseClick(main.strip, Qt::LeftButton, {}, main.TabCentre(0));
    ASSERT_TRUE(Eventually([&] { return main.Area->activeSubWindow() && main.Area->activeSubWindow()->widget() == a; }));
    // Activation coming from the MDI side must select b's tab, index 1.
    main.Area->setActiveSubWindow(oymdi::SubWindowOf(b));
    ASSERT_TRUE(Eventually([&] { return main.strip->currentIndex() == 1; }));
    // No activation goes back to the MDI client from a form's own activation.
    QCoreApplication::processEvents();
    EXPECT_EQ(main.Area->activeSubWindow()->widget(), b);

    // A title set through the form header and one set on the window itself both reach the tab
    // text.
    oymdi::FormHeader(a)->SetTitle(QStringLiteral("Alpha 2"));
    EXPECT_EQ(main.strip->tabText(0), QStringLiteral("Alpha 2"));
    b->setWindowTitle(QStringLiteral("Beta 2"));
    EXPECT_EQ(main.strip->tabText(1), QStringLiteral("Beta 2"));
}

TEST(ChromeTabs, MinimisedFormIsRestored)
{
    ChromeMain main;
    ChildForm *a = main.AddChild(QStringLiteral("A"), QStringLiteral("Alpha"), CloseKind::Free);
    ChildForm *b = main.AddChild(QStringLiteral("B"), QStringLiteral("Beta"), CloseKind::Free);
    main.strip->AddForm(a);
    main.strip->AddForm(b);
    ASSERT_TRUE(main.ShowActive());
    // Clicking the tab of a minimised form must both restore it and make it the active subwindow.
    oymdi::SubWindowOf(a)->showMinimized();
    ASSERT_TRUE(oymdi::IsMinimized(a));
    QTest::mouseClick(main.strip, Qt::LeftButton, {}, main.TabCentre(0));
    ASSERT_TRUE(Eventually([&] { return !oymdi::IsMinimized(a) && main.Area->activeSubWindow() == oymdi::SubWindowOf(a); }));
}

// ---------------------------------------------------------------- shortcuts

namespace {

// Adds a parentless menu bar, handed to the strip with SetMainMenu, and a line edit on the main
// window to send keys to. The menu holds a disabled submenu whose action and inner item both use
// Ctrl+K, a plain Ctrl+J item and a hidden Ctrl+H item. Each counter records how often its item
// ran.
struct ShortcutMain : ChromeMain
{
    ShortcutMain()
    {
        menu = new QMenuBar; // owned by no form: the strip runs its shortcuts
        QMenu *file = menu->addMenu(QStringLiteral("Dosya"));
        disabled = file->addMenu(QStringLiteral("Kapalı"))->menuAction();
        disabled->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        disabled->setEnabled(false);
        QAction *sub = disabled->menu()->addAction(QStringLiteral("Alt komut"));
        sub->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        // A disabled parent disables its items in Qt; the search looks at the item.
        QObject::connect(sub, &QAction::triggered, sub, [this] { ++subRuns; });
        QAction *plain = file->addAction(QStringLiteral("Kaydet"));
        plain->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
        QObject::connect(plain, &QAction::triggered, plain, [this] { ++plainRuns; });
        QAction *hidden = file->addAction(QStringLiteral("Gizli"));
        hidden->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
        hidden->setVisible(false);
        QObject::connect(hidden, &QAction::triggered, hidden, [this] { ++hiddenRuns; });
        main_edit = new QLineEdit;
        Top->layout()->addWidget(main_edit);
        strip->SetMainMenu(menu);
    }
    // Nothing else owns the menu bar, so the fixture deletes it.
    ~ShortcutMain() { delete menu; }
    QMenuBar *menu = nullptr;
    QAction *disabled = nullptr;
    QLineEdit *main_edit = nullptr;
    int subRuns = 0, plainRuns = 0, hiddenRuns = 0;
};

} // namespace

TEST(ChromeTabs, ShortcutsOfAMenuTheMainFormDoesNotOwn)
{
    ShortcutMain main;
    ASSERT_TRUE(main.ShowActive());
    main.main_edit->setFocus();
    // Ctrl+J runs the plain item and Ctrl+K runs the inner item despite its disabled parent. The
    // hidden Ctrl+H item runs nothing, and an unmodified J falls through to the edit as text.
    QTest::keyClick(main.main_edit, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(main.plainRuns, 1);
    QTest::keyClick(main.main_edit, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(main.subRuns, 1);
    QTest::keyClick(main.main_edit, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(main.hiddenRuns, 0);
    QTest::keyClick(main.main_edit, Qt::Key_J);
    EXPECT_EQ(main.plainRuns, 1);
    EXPECT_EQ(main.main_edit->text(), QStringLiteral("j"));
}

TEST(ChromeTabs, NoShortcutsWhileAModalFormIsUpOrWhenTheMainFormOwnsTheMenu)
{
    ShortcutMain main;
    ASSERT_TRUE(main.ShowActive());
    QDialog dialog(&main.Window);
    auto *edit = new QLineEdit(&dialog);
    // exec() blocks, so the key press is queued to run inside the dialog's own event loop while it
    // is modal.
    QTimer::singleShot(0, &dialog, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_J, Qt::ControlModifier);
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(main.plainRuns, 0);

    // Once the main window owns the menu bar, the strip must leave its Ctrl+J alone. Resetting the
    // parent afterwards returns the bar to the unowned state the fixture deletes itself.
    main.menu->setParent(&main.Window);
    main.main_edit->setFocus();
    QTest::keyClick(main.main_edit, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(main.plainRuns, 0);
    main.menu->setParent(nullptr);
}

TEST(ChromeTabs, ADestroyedStripRunsNoShortcutsAndLeavesItsFormsInert)
{
    ShortcutMain main;
    QPointer<ChildForm> form = main.AddChild(QStringLiteral("F"), QStringLiteral("F"), CloseKind::Free);
    main.strip->AddForm(form);
    ASSERT_TRUE(main.ShowActive());
    // After the strip is gone, shortcuts stop and its form can still be retitled and closed
    // through the MDI helpers.
    delete main.strip;
    main.main_edit->setFocus();
    QTest::keyClick(main.main_edit, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(main.plainRuns, 0);
    form->setWindowTitle(QStringLiteral("x"));
    oymdi::PostClose(form);
    ASSERT_TRUE(Eventually([&] { return form.isNull(); }));
}
