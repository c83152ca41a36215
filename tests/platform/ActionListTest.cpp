/*
 * Tests TActionList and how key presses reach its shortcuts. Actions are kept in order, owned by
 * the list and found by name ignoring case. A key shared by several actions runs the first enabled
 * one, and actions take a key before the focused control sees it. Lists are asked from the focused
 * control's form outward: an MDI child's list before the main form's, skipping a switched-off list
 * or a disabled form, and stopping at a dialog's window. HasTriggerHandler is checked for actions
 * held by menus, bars and groups.
 */
#include "ActionList.h"

#include "AppTestSupport.h"
#include "ShortCuts.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form with an edit and one action list; counts what each action ran.
struct Form
{
    // Declared first so it is built before the edit and list made as its children, and deletes
    // them when the Form ends.
    QWidget widget;
    QLineEdit *edit = new QLineEdit(&widget);
    platform::TActionList *list = new platform::TActionList(&widget);

    // Creates a named action in the list, gives it the shortcut parsed from text and counts each
    // trigger into runs, which must outlive the action.
    QAction *Add(const char *name, const char *shortCut, int *runs)
    {
        QAction *action = list->AddAction(QString::fromLatin1(name));
        action->setShortcut(platform::TextToShortCut(QString::fromLatin1(shortCut)));
        QObject::connect(action, &QAction::triggered, action, [runs] { ++*runs; });
        return action;
    }
};

TEST(ActionListTest, ListKeepsItsActionsInOrder)
{
    testsupport::Application();
    QWidget form;
    platform::TActionList list(&form);
    // The second argument becomes the action's text, checked further down.
    QAction *post = list.AddAction(QStringLiteral("DsPost"), QStringLiteral("Kaydet"));
    QAction *prior = list.AddAction(QStringLiteral("DsPrior"));
    auto *outside = new QAction(&form);
    outside->setObjectName(QStringLiteral("DsNext"));
    // An action made elsewhere is reparented to the list when added.
    list.Add(outside);
    ASSERT_EQ(list.ActionCount(), 3);
    EXPECT_EQ(list.Action(0), post);
    EXPECT_EQ(list.Action(2), outside);
    EXPECT_EQ(outside->parent(), &list) << "the list owns what it holds";
    // Indices out of range on either side give nullptr.
    EXPECT_EQ(list.Action(3), nullptr);
    EXPECT_EQ(list.Action(-1), nullptr);
    EXPECT_EQ(list.FindAction(QStringLiteral("dspost")), post) << "names ignore case";
    EXPECT_EQ(list.FindAction(QStringLiteral("DsDelete")), nullptr);
    // Adding an action the list already holds moves it to the end instead of holding it twice, so
    // the count stays 3.
    list.Add(post);
    EXPECT_EQ(list.Actions(), (QList<QAction *>{prior, outside, post})) << "added again: moves to the end";
    EXPECT_EQ(post->text(), QStringLiteral("Kaydet"));
    // An action never given an image index reports -1; the index set is kept in the action's
    // ImageIndex property.
    EXPECT_EQ(platform::ActionImageIndex(prior), -1);
    platform::SetActionImageIndex(prior, 12);
    EXPECT_EQ(platform::ActionImageIndex(prior), 12);
    EXPECT_EQ(prior->property("ImageIndex").toInt(), 12);
}

TEST(ActionListTest, SharedShortCutRunsTheFirstEnabledAction)
{
    testsupport::Application();
    Form form;
    int first = 0, second = 0, other = 0;
    QAction *a = form.Add("ActFirst", "Ctrl+F2", &first);
    form.Add("ActSecond", "Ctrl+F2", &second);
    form.Add("ActOther", "F3", &other);
    form.widget.show();
    // ActFirst and ActSecond both carry Ctrl+F2 and ActFirst was added first.
    QTest::keyClick(form.edit, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(first, 1) << "two actions share the key: the first in list order runs";
    EXPECT_EQ(second, 0);
    // With the first action disabled the same key reaches the second.
    a->setEnabled(false);
    QTest::keyClick(form.edit, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "a disabled action passes the key on";
    QTest::keyClick(form.edit, Qt::Key_F3);
    EXPECT_EQ(other, 1);
    // No action has F4, so the total stays 1 + 1 + 1 = 3.
    QTest::keyClick(form.edit, Qt::Key_F4);
    EXPECT_EQ(first + second + other, 3) << "a key no action has runs nothing";
}

TEST(ActionListTest, ActionsComeBeforeTheFocusedControl)
{
    testsupport::Application();
    Form form;
    int selectAll = 0, enter = 0;
    form.Add("ActionA", "Ctrl+A", &selectAll);
    form.Add("ActionEnter", "Enter", &enter);
    form.widget.show();
    form.edit->setText(QStringLiteral("abc"));
    // Ctrl+A would select all in a line edit; since the action takes it, nothing is selected.
    QTest::keyClick(form.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAll, 1);
    EXPECT_FALSE(form.edit->hasSelectedText()) << "the edit never saw Ctrl+A";
    QTest::keyClick(form.edit, Qt::Key_X);
    EXPECT_EQ(form.edit->text(), QStringLiteral("abcx")) << "other keys still reach the control";
    // The keypad's Enter arrives with KeypadModifier and must still match the plain Enter
    // shortcut.
    QTest::keyClick(form.edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(enter, 1) << "the keypad's Enter is Enter";
}

TEST(ActionListTest, InnerFormsListsComeFirstThenTheWindowsOnes)
{
    testsupport::Application();
    QWidget mainForm;
    // Both lists carry a Ctrl+G action; only the main form's has Alt+F2, so that key can reach the
    // main list from inside the child.
    auto *mainList = new platform::TActionList(&mainForm);
    auto *area = new QMdiArea(&mainForm);
    auto *child = new QWidget;
    auto *edit = new QLineEdit(child);
    auto *childList = new platform::TActionList(child);
    area->addSubWindow(child);
    int mainRuns = 0, childRuns = 0, mainOnly = 0;
    QAction *shared = mainList->AddAction(QStringLiteral("MainShared"));
    shared->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+G")));
    QObject::connect(shared, &QAction::triggered, [&] { ++mainRuns; });
    QAction *own = mainList->AddAction(QStringLiteral("MainOwn"));
    own->setShortcut(platform::TextToShortCut(QStringLiteral("Alt+F2")));
    QObject::connect(own, &QAction::triggered, [&] { ++mainOnly; });
    QAction *childShared = childList->AddAction(QStringLiteral("ChildShared"));
    childShared->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+G")));
    QObject::connect(childShared, &QAction::triggered, [&] { ++childRuns; });
    mainForm.show();

    // The edit sits in the child form, so the child's list answers Ctrl+G before the main form's.
    QTest::keyClick(edit, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(childRuns, 1) << "the child form's list is asked first";
    EXPECT_EQ(mainRuns, 0);
    QTest::keyClick(edit, Qt::Key_F2, Qt::AltModifier);
    EXPECT_EQ(mainOnly, 1) << "the main form's actions work inside a child form";

    // With the child's list switched off, Ctrl+G falls through to the main form: mainRuns becomes
    // 1.
    childList->SetEnabled(false);
    QTest::keyClick(edit, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(mainRuns, 1) << "a switched-off list passes the key outward";

    // A disabled widget gets no key events, so DispatchShortCut is called directly; it returns
    // true because the main form's action ran, leaving childRuns 1 and mainRuns 2.
    child->setEnabled(false);
    childList->SetEnabled(true);
    EXPECT_TRUE(platform::TActionList::DispatchShortCut(edit, QKeyCombination(Qt::ControlModifier, Qt::Key_G)));
    EXPECT_EQ(childRuns, 1) << "a disabled form (under its wait panel) runs none of its own actions";
    EXPECT_EQ(mainRuns, 2);
}

TEST(ActionListTest, ADialogDoesNotRunItsOwnersActions)
{
    testsupport::Application();
    Form form;
    int runs = 0;
    form.Add("ActionSave", "Ctrl+S", &runs);
    // A child of the form's widget, but a window of its own through the Qt::Dialog flag.
    auto *dialog = new QWidget(&form.widget, Qt::Dialog);
    auto *dialogEdit = new QLineEdit(dialog);
    form.widget.show();
    dialog->show();
    QTest::keyClick(dialogEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, 0) << "the walk stops at the dialog's window";
    QTest::keyClick(form.edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
}

TEST(ActionListTest, HasTriggerHandlerLooksPastTheMenusShowingACommand)
{
    testsupport::Application();
    QMenuBar bar;
    QMenu *menu = bar.addMenu(QStringLiteral("Kartlar"));
    QMenu *other = bar.addMenu(QStringLiteral("Raporlar"));
    QActionGroup group(&bar);
    QObject listener;
    // Each case builds one action with its own mix of holders; HasTriggerHandler must report only
    // whether a triggered connection exists, whatever menus, bar or group also hold the action.
    const struct
    {
        const char *what;
        bool inMenu, inBar, inGroup, ownedByMenu, handled;
    } cases[] = {
        {"alone, no handler", false, false, false, false, false},
        {"alone, a handler", false, false, false, false, true},
        {"in a menu and the bar, in a group, no handler", true, true, true, false, false},
        {"in a menu and the bar, in a group, a handler", true, true, true, false, true},
        {"in a menu, a handler", true, false, false, false, true},
        {"in two menus, no handler", true, false, false, false, false},
        {"made by its menu, no handler", true, false, false, true, false},
        {"made by its menu, a handler", true, false, false, true, true},
    };
    for (const auto &c : cases) {
        // Parent is the menu only in the made-by-its-menu cases, otherwise the bar.
        auto *action = new QAction(QString::fromLatin1(c.what), c.ownedByMenu ? static_cast<QObject *>(menu) : &bar);
        if (c.inMenu)
            menu->addAction(action);
        // Only the in-two-menus case also goes into the second menu.
        if (c.inMenu && !c.inBar && !c.handled && !c.ownedByMenu)
            other->addAction(action);
        if (c.inBar)
            bar.addAction(action);
        if (c.inGroup)
            group.addAction(action);
        // An empty lambda is enough: the connection is what counts, not what it does.
        if (c.handled)
            QObject::connect(action, &QAction::triggered, &listener, [] {});
        EXPECT_EQ(platform::HasTriggerHandler(action), c.handled) << c.what;
    }
}

} // namespace
