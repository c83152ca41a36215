/*
 * Checks the dual list form on its own. Shown gives a dialog an unsorted left list E, B, A, D, C
 * and a right list Z, creates the form pointing at that dialog, shows it and waits until it is
 * exposed. Each test selects items with Select, then clicks a button, presses Space or sends drag
 * events, and checks the entries, the selection left behind and which buttons are enabled. Drop
 * sends a drag-enter and, only if that is accepted, a drop.
 */
#include "OyDualListBoxU.h"

#include "AppTestSupport.h"
#include "OyDualListDialog.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Collects the items' texts in the order given, so a selection can be compared as a string list.
QStringList Texts(const QList<QListWidgetItem *> &items)
{
    QStringList t;
    for (auto *i : items)
        t << i->text();
    return t;
}

// The form shown with A..E on the left and Z on the right.
struct Shown
{
    TOyDualListDialog dialog;
    std::unique_ptr<TOyDualListBoxF> form;
    Shown()
    {
        // Called before any widget is created, so the application object exists when the form is
        // built.
        testsupport::Application();
        dialog.List1 = {QStringLiteral("E"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("D"),
                        QStringLiteral("C")};
        dialog.List2 = {QStringLiteral("Z")};
        form = std::make_unique<TOyDualListBoxF>();
        // The form is pointed at the dialog before show().
        form->OyDualListDialog = &dialog;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Clears the selection, then selects each item whose text is in texts; listed texts that are
    // missing from the list are ignored.
    void Select(QListWidget *list, const QStringList &texts)
    {
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(texts.contains(list->item(i)->text()));
    }
};

TEST(DualListForm, ShowsBothListsSortedWithTheButtonsFollowing)
{
    Shown s;
    // The left list comes out sorted although the dialog gave it as E, B, A, D, C.
    EXPECT_EQ(s.form->ListBox1->Entries(), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(s.form->ListBox2->Entries(), QStringList{"Z"});
    EXPECT_FALSE(s.form->IncBtn->isEnabled()) << "no selection";
    EXPECT_TRUE(s.form->IncAllBtn->isEnabled());
    s.Select(s.form->ListBox1, {"B"});
    EXPECT_TRUE(s.form->IncBtn->isEnabled());
}

TEST(DualListForm, MovingTwoLeavesTheNextSelected)
{
    Shown s;
    s.Select(s.form->ListBox1, {"B", "D"});
    QTest::mouseClick(s.form->IncBtn, Qt::LeftButton);
    EXPECT_EQ(s.form->ListBox1->Entries(), (QStringList{"A", "C", "E"}));
    EXPECT_EQ(s.form->ListBox2->Entries(), (QStringList{"B", "D", "Z"}));
    // After B and D move over, C, the entry now in the place of the first moved one, is selected.
    EXPECT_EQ(Texts(s.form->ListBox1->selectedItems()), QStringList{"C"});
}

TEST(DualListForm, MovingTheLastSelectsTheNewLast)
{
    Shown s;
    s.Select(s.form->ListBox1, {"E"});
    QTest::mouseClick(s.form->IncBtn, Qt::LeftButton);
    // With E, the last entry, moved over, the selection falls back to D, the new last entry.
    EXPECT_EQ(Texts(s.form->ListBox1->selectedItems()), QStringList{"D"});
}

TEST(DualListForm, AllGoOverAndBack)
{
    Shown s;
    QTest::mouseClick(s.form->IncAllBtn, Qt::LeftButton);
    EXPECT_TRUE(s.form->ListBox1->Entries().isEmpty());
    EXPECT_FALSE(s.form->IncAllBtn->isEnabled());
    // All five left entries plus Z end up on the right.
    EXPECT_EQ(s.form->ListBox2->count(), 6);
    QTest::mouseClick(s.form->ExclAllBtn, Qt::LeftButton);
    EXPECT_EQ(s.form->ListBox1->Entries(), (QStringList{"A", "B", "C", "D", "E", "Z"}));
}

TEST(DualListForm, SpacePressesTheSidesButton)
{
    Shown s;
    s.Select(s.form->ListBox2, {"Z"});
    // Space in the right list acts as its button and moves Z back, giving six entries on the left.
    QTest::keyClick(s.form->ListBox2, Qt::Key_Space);
    EXPECT_EQ(s.form->ListBox1->count(), 6);
    s.Select(s.form->ListBox1, {"A"});
    QTest::keyClick(s.form->ListBox1, Qt::Key_Space);
    EXPECT_EQ(s.form->ListBox2->Entries(), QStringList{"A"});
}

// Sends a drag of data over target's viewport and drops it; answers whether it was taken.
bool Drop(QListWidget *target, QMimeData *data)
{
    const QPoint at = target->viewport()->rect().center();
    // The drag offers both copy and move; a target that refuses the enter event never gets the
    // drop.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
    return drop.isAccepted();
}

TEST(DualListForm, DropsComeOnlyFromTheOtherList)
{
    Shown s;
    s.Select(s.form->ListBox1, {"A", "C"});
    // DragData builds the mime data for the current selection A and C; the unique_ptr owns and
    // later deletes it.
    std::unique_ptr<QMimeData> own(s.form->ListBox1->DragData());
    EXPECT_FALSE(Drop(s.form->ListBox1, own.get())) << "a list takes no drop from itself";
    QMimeData foreign;
    foreign.setText(QStringLiteral("A"));
    // Mime data holding only text is refused, so the right list keeps just Z.
    EXPECT_FALSE(Drop(s.form->ListBox2, &foreign));
    EXPECT_EQ(s.form->ListBox2->Entries(), QStringList{"Z"});
    EXPECT_TRUE(Drop(s.form->ListBox2, own.get()));
    EXPECT_EQ(s.form->ListBox2->Entries(), (QStringList{"A", "C", "Z"}));
    EXPECT_EQ(s.form->ListBox1->Entries(), (QStringList{"B", "D", "E"}));
}

} // namespace
