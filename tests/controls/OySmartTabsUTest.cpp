/*
 * Tests TOySmartTabs, a tab bar for MDI forms, in six areas: layout arithmetic and hit tests,
 * editing of the tab list, mouse work on a shown MDI window, exact pixel colours, and the
 * menu-command search box. LooseBar builds an unshown bar on a plain parent for the arithmetic
 * cases. ShownBar puts a bar into MdiMain's top area for tests that need real activation, events
 * and painting. A pinned tab is marked by a leading "!" in its caption, which GetTabName leaves
 * out. Many cases are parameterised tables, and each row carries a sentence describing what it
 * shows.
 */
#include "OySmartTabsU.h"

#include "BalloonHint.h"
#include "ComboEdit.h"
#include "MdiTestSupport.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::ChildForm;
using testsupport::CloseKind;
using testsupport::MdiMain;

namespace {

// A bar of the given width on a plain parent (no search box), holding the captions.
struct LooseBar : testsupport::ApplicationFirst
{
    // The bar keeps its own height but takes the given width. CalcTabLayout runs after the tabs
    // are added so that the layout figures can be read without showing the bar.
    explicit LooseBar(int width, const QStringList &captions = {})
    {
        parent.resize(width, 100);
        bar = new TOySmartTabs(&parent);
        bar->resize(width, bar->height());
        for (const QString &caption : captions)
            bar->AddTab(caption);
        bar->CalcTabLayout();
    }
    QWidget parent;
    TOySmartTabs *bar = nullptr;
};

// Builds unique captions such as "A0", "B1", with the first pinned entries prefixed by "!". For
// example, Letters(3, 1) gives "!A0", "B1", "C2"; the letter wraps after Z but the number keeps
// each caption distinct.
QStringList Letters(int count, int pinned = 0)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << (i < pinned ? QStringLiteral("!") : QString()) + QString(QChar(u'A' + i % 26)) + QString::number(i);
    return list;
}

// Sends the move event straight to the widget with the given held buttons, so a hover (NoButton)
// or a drag (LeftButton) can be simulated.
void SendMove(QWidget *widget, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends a vertical wheel event; a delta of 120 is one notch.
void SendWheel(QWidget *widget, QPoint pos, int delta)
{
    QWheelEvent event(QPointF(pos), widget->mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Returns a point on the tab's horizontal centre, 12 pixels below its top, inside the tab's body.
QPoint Centre(const QPolygon &outline)
{
    const QRect r = outline.boundingRect();
    return QPoint(r.center().x(), r.top() + 12);
}

// The bar on top of an MDI main window, shown and active, drawn without the parent's
// background so that colours are exact.
struct ShownBar : MdiMain
{
    ShownBar()
    {
        bar = new TOySmartTabs;
        Top->layout()->addWidget(bar);
        bar->SetTransparent(false);
    }
    TOySmartTabs *bar = nullptr;
};

} // namespace

// ---------------------------------------------------------------- layout and hit tests

struct LayoutCase
{
    const char *what;
    // Width of the parent and the bar in pixels.
    int width;
    int pinned;
    int unpinned;
    bool button;
    // Expected TabWidth after layout.
    int tabWidth;
    bool scroll;
};

class SmartTabsLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// SetShowButton is applied after LooseBar has already laid out, so CalcTabLayout runs again before
// the figures are read.
TEST_P(SmartTabsLayout, WidthAndScrollMode)
{
    const LayoutCase &c = GetParam();
    LooseBar loose(c.width, Letters(c.pinned + c.unpinned, c.pinned));
    loose.bar->SetShowButton(c.button);
    loose.bar->CalcTabLayout();
    EXPECT_EQ(loose.bar->TabWidth(), c.tabWidth) << c.what;
    EXPECT_EQ(loose.bar->InScrollMode(), c.scroll) << c.what;
    EXPECT_EQ(loose.bar->PinnedTabs(), c.pinned) << c.what;
}

// The rows pin the bounds used by the layout: tabs never narrower than 120 or wider than 170,
// scrolling only when the unpinned tabs no longer fit, and never for pinned tabs alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmartTabsLayout,
    ::testing::Values(LayoutCase{"six tabs in 600 pixels of space fit at the minimum", 670, 0, 6, false, 120, false},
                      LayoutCase{"the seventh starts scrolling", 670, 0, 7, false, 120, true},
                      LayoutCase{"one tab is never wider than the maximum", 670, 0, 1, false, 170, false},
                      LayoutCase{"pinned tabs narrow the others", 670, 2, 5, false, 128, false},
                      LayoutCase{"the add button takes 24 pixels", 670, 0, 6, true, 120, false},
                      LayoutCase{"only pinned tabs never scroll", 300, 8, 0, false, 170, false}));

TEST(SmartTabs, ScrollFiguresOfSevenTabs)
{
    LooseBar loose(670, Letters(7));
    // The figures for seven tabs at width 670: the view is 670 - 64 = 606 wide. The content is 7 *
    // 100 + 20 = 720, because neighbouring tabs overlap by 20, so the maximum offset is 114. The
    // view starts at x 20, and the right arrow starts at 626.
    EXPECT_EQ(loose.bar->ScrollViewWidth(), 670 - 64);
    EXPECT_EQ(loose.bar->ScrollMaximum(), 100 * 7 + 20 - 606);
    EXPECT_EQ(loose.bar->ScrollViewRect().left(), 20);
    EXPECT_EQ(loose.bar->RightArrowRect().left(), 670 - 44);
}

TEST(SmartTabs, UnpinnedTabsStartAfterThePinnedOnes)
{
    LooseBar loose(670);
    // The offset is set before any tab is added. The pinned tab 0 starts at 5 and ends at 54, and
    // tab 1 starts at 34, so they overlap by 20 pixels.
    loose.bar->SetTabOffset(5);
    for (const QString &caption : Letters(4, 1))
        loose.bar->AddTab(caption);
    loose.bar->CalcTabLayout();
    EXPECT_EQ(loose.bar->TabOutlineOf(0).first().x(), 5);
    EXPECT_EQ(loose.bar->TabOutlineOf(1).first().x(), 5 + 29);
    EXPECT_EQ(loose.bar->TabOutlineOf(0).last().x(), 5 + 49);
}

struct HitCase
{
    const char *what;
    // Index of the tab made active before the hit test.
    int active;
    QPoint point;
    // Expected GetTabAtXY result; -1 means no tab.
    int tab;
};

class SmartTabsHit : public ::testing::TestWithParam<HitCase>
{
};

// Four tabs 170 wide, 150 apart: tab 2 runs 300-470, tab 3 450-620.
TEST_P(SmartTabsHit, GetTabAtXY)
{
    // With four 170-wide tabs 150 apart, x 450-470 is shared by tabs 2 and 3. The shared strip
    // goes to the lower index unless the higher tab is active. The point (305, 4) lies inside tab
    // 2's box but outside its outline near the top, so tab 1 gets it.
    const HitCase &c = GetParam();
    LooseBar loose(670, Letters(4));
    loose.bar->SetActiveTab(c.active);
    ASSERT_EQ(loose.bar->TabWidth(), 170);
    EXPECT_EQ(loose.bar->GetTabAtXY(c.point.x(), c.point.y()), c.tab) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmartTabsHit,
    ::testing::Values(HitCase{"the overlap of tabs 2 and 3 belongs to tab 2", 0, {460, 24}, 2},
                      HitCase{"unless tab 3 is active", 3, {460, 24}, 3},
                      HitCase{"the middle of tab 1", 0, {225, 15}, 1},
                      HitCase{"a top corner outside tab 2 falls to tab 1", 0, {305, 4}, 1},
                      HitCase{"above the tabs", 0, {225, 0}, -1},
                      HitCase{"right of the last tab", 0, {640, 15}, -1}));

TEST(SmartTabs, CloseGlyphHitsOnlyUnpinnedTabs)
{
    LooseBar loose(670, Letters(3, 1));
    // The pinned tab 0 still has a glyph rectangle, but a hit there returns -1; only unpinned tab
    // 1 answers.
    const QRect glyph = loose.bar->CloseGlyphRect(1);
    EXPECT_EQ(loose.bar->CloseGlyphAt(glyph.center()), 1);
    EXPECT_EQ(loose.bar->CloseGlyphAt(loose.bar->CloseGlyphRect(0).center()), -1);
}

// ---------------------------------------------------------------- the tab list

TEST(SmartTabs, PinningMovesTheTabBehindThePinnedOnesAndKeepsTheActiveOne)
{
    // Active C at index 2. Pinning E moves it to index 1, behind !A, which pushes C to index 3;
    // the active index follows C. Pinning an already pinned tab changes nothing. Unpinning A moves
    // it behind the remaining pinned !E, to index 1, and the active index follows it there.
    LooseBar loose(670, {QStringLiteral("!A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                         QStringLiteral("E")});
    TOySmartTabs *bar = loose.bar;
    bar->SetActiveTab(2);
    bar->PinTab(4);
    EXPECT_EQ(bar->Tabs(), QStringList({"!A", "!E", "B", "C", "D"}));
    EXPECT_EQ(bar->ActiveTab(), 3);
    EXPECT_EQ(bar->GetTabName(1), QStringLiteral("E"));
    EXPECT_TRUE(bar->TabPinned(1));

    bar->PinTab(1); // already pinned
    EXPECT_EQ(bar->Tabs(), QStringList({"!A", "!E", "B", "C", "D"}));

    bar->SetActiveTab(0);
    bar->UnPinTab(0);
    EXPECT_EQ(bar->Tabs(), QStringList({"!E", "A", "B", "C", "D"}));
    EXPECT_EQ(bar->ActiveTab(), 1);
}

TEST(SmartTabs, InsertKeepsPinnedTabsFirst)
{
    LooseBar loose(670, {QStringLiteral("!A"), QStringLiteral("B"), QStringLiteral("C")});
    // A pinned tab goes right after the pinned ones even though index 2 was asked for. An unpinned
    // tab asked for at 0 goes after the pinned ones. Each inserted tab becomes active. An index
    // past the end (9 with four tabs) inserts nothing.
    loose.bar->InsertTab(2, QStringLiteral("!X"));
    EXPECT_EQ(loose.bar->Tabs(), QStringList({"!A", "!X", "B", "C"}));
    EXPECT_EQ(loose.bar->ActiveTab(), 1);
    loose.bar->InsertTab(0, QStringLiteral("Y"));
    EXPECT_EQ(loose.bar->Tabs(), QStringList({"!A", "!X", "Y", "B", "C"}));
    EXPECT_EQ(loose.bar->ActiveTab(), 2);
    loose.bar->InsertTab(9, QStringLiteral("Z"));
    EXPECT_EQ(loose.bar->TabCount(), 5);
}

TEST(SmartTabs, DeletingLeftOfTheActiveTabKeepsTheIndex)
{
    // Active index 2 holds C2. Deleting tab 0 leaves the index at 2, which now names D3. Deleting
    // the active last tab moves the index back to 1. DeleteTab(7) removes nothing. Out-of-range
    // reads give an empty name and not pinned.
    LooseBar loose(670, Letters(4));
    int changes = 0;
    loose.bar->OnTabChange = [&](QObject *) { ++changes; };
    loose.bar->SetActiveTab(2);
    loose.bar->DeleteTab(0);
    EXPECT_EQ(loose.bar->ActiveTab(), 2);
    EXPECT_EQ(loose.bar->GetTabName(2), QStringLiteral("D3"));
    loose.bar->DeleteTab(2);
    EXPECT_EQ(loose.bar->ActiveTab(), 1);
    loose.bar->DeleteTab(7);
    EXPECT_EQ(loose.bar->TabCount(), 2);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(loose.bar->GetTabName(7), QString());
    EXPECT_FALSE(loose.bar->TabPinned(-1));
}

TEST(SmartTabs, ReplaceTitleKeepsThePinnedMarker)
{
    LooseBar loose(670);
    QObject form;
    // ReplaceTitle finds the tab by its object, keeps the "!" pin marker on the new caption, and
    // returns false for an object that has no tab.
    loose.bar->AddObject(QStringLiteral("Old"), &form);
    loose.bar->PinTab(0);
    EXPECT_TRUE(loose.bar->ReplaceTitle(QStringLiteral("New"), &form));
    EXPECT_EQ(loose.bar->TabCaption(0), QStringLiteral("!New"));
    QObject other;
    EXPECT_FALSE(loose.bar->ReplaceTitle(QStringLiteral("x"), &other));
}

// ---------------------------------------------------------------- mouse on a real MDI client

TEST(SmartTabs, DraggingReordersTabs)
{
    // A 5-pixel first move starts a drag. Releasing over tab 2 moves A to the end, and the active
    // index follows the dragged tab to 2.
    ShownBar main;
    for (const QString &caption : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        main.bar->AddTab(caption);
    ASSERT_TRUE(main.ShowActive());
    main.bar->CalcTabLayout();
    const QPoint start = Centre(main.bar->TabOutlineOf(0));
    QTest::mousePress(main.bar, Qt::LeftButton, {}, start);
    SendMove(main.bar, start + QPoint(5, 0), Qt::LeftButton);
    EXPECT_TRUE(main.bar->Dragging());
    SendMove(main.bar, Centre(main.bar->TabOutlineOf(2)), Qt::LeftButton);
    QTest::mouseRelease(main.bar, Qt::LeftButton, {}, Centre(main.bar->TabOutlineOf(2)));
    EXPECT_FALSE(main.bar->Dragging());
    EXPECT_EQ(main.bar->Tabs(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(main.bar->ActiveTab(), 2);
}

// Unlike the 5-pixel move above, a 10-pixel first move leaves the bar out of drag mode for the
// rest of the press, so the later move and release reorder nothing.
TEST(SmartTabs, AFirstMoveOfTenPixelsStartsNoDrag)
{
    ShownBar main;
    for (const QString &caption : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        main.bar->AddTab(caption);
    ASSERT_TRUE(main.ShowActive());
    const QPoint start = Centre(main.bar->TabOutlineOf(0));
    QTest::mousePress(main.bar, Qt::LeftButton, {}, start);
    SendMove(main.bar, start + QPoint(10, 0), Qt::LeftButton);
    SendMove(main.bar, Centre(main.bar->TabOutlineOf(2)), Qt::LeftButton);
    QTest::mouseRelease(main.bar, Qt::LeftButton, {}, Centre(main.bar->TabOutlineOf(2)));
    EXPECT_EQ(main.bar->Tabs(), QStringList({"A", "B", "C"}));
}

TEST(SmartTabs, FormsGetTabsWithTheirTitlesAndFollowActivation)
{
    ShownBar main;
    // The headed form's tab shows its header title, not the window title "ignored". Adding the
    // same form twice still yields one tab, and both kinds of title change later reach the tab.
    ChildForm *plain = main.AddChild(QStringLiteral("F1"), QStringLiteral("Cari Kartı"), CloseKind::Free);
    ChildForm *headed = main.AddChild(QStringLiteral("F2"), QStringLiteral("ignored"), CloseKind::Free, true);
    oymdi::FormHeader(headed)->SetTitle(QStringLiteral("Stok Listesi"));
    main.bar->AddForm(plain);
    main.bar->AddForm(headed);
    main.bar->AddForm(headed);
    ASSERT_TRUE(main.ShowActive());
    ASSERT_EQ(main.bar->TabCount(), 2);
    EXPECT_EQ(main.bar->GetTabName(0), QStringLiteral("Cari Kartı"));
    EXPECT_EQ(main.bar->GetTabName(1), QStringLiteral("Stok Listesi"));

    oymdi::FormHeader(headed)->SetTitle(QStringLiteral("Stok Kartları"));
    EXPECT_EQ(main.bar->GetTabName(1), QStringLiteral("Stok Kartları"));
    plain->setWindowTitle(QStringLiteral("Cari"));
    EXPECT_EQ(main.bar->GetTabName(0), QStringLiteral("Cari"));

    // A click on a tab brings its form forward; activating a form selects its tab.
    QTest::mouseClick(main.bar, Qt::LeftButton, {}, Centre(main.bar->TabOutlineOf(0)));
    // Activation goes through the MDI area, so the check polls until the clicked form's sub-window
    // is active.
    ASSERT_TRUE(testsupport::Eventually([&] { return main.Area->activeSubWindow() && main.Area->activeSubWindow()->widget() == plain; }));
    main.Area->setActiveSubWindow(oymdi::SubWindowOf(headed));
    ASSERT_TRUE(testsupport::Eventually([&] { return main.bar->ActiveTab() == 1; })) << main.bar->ActiveTab();
}

struct CloseCase
{
    const char *what;
    CloseKind kind;
    Qt::MouseButton button;
    // Whether the target's tab is still there after the close, giving two tabs instead of one.
    bool tabStays;
};

class SmartTabsClose : public ::testing::TestWithParam<CloseCase>
{
};

// A left-button case clicks tab 1's close glyph, and a middle-button case clicks the tab body.
// OnCloseTab fires once with index 1 in every case. The outcome then depends on the form: a freed
// form is gone along with its tab, a hidden form keeps its tab, and a refused close leaves the
// form visible.
TEST_P(SmartTabsClose, ClosingFromTheTab)
{
    const CloseCase &c = GetParam();
    ShownBar main;
    QPointer<ChildForm> keep = main.AddChild(QStringLiteral("K"), QStringLiteral("Keep"), CloseKind::Free);
    QPointer<ChildForm> form = main.AddChild(QStringLiteral("F"), QStringLiteral("Target"), c.kind);
    main.bar->AddForm(keep);
    main.bar->AddForm(form);
    main.bar->SetActiveTab(0);
    ASSERT_TRUE(main.ShowActive());
    int closeEvents = 0;
    main.bar->OnCloseTab = [&](QObject *, int index, bool &) {
        EXPECT_EQ(index, 1);
        ++closeEvents;
    };
    const QPoint at = c.button == Qt::LeftButton ? main.bar->CloseGlyphRect(1).center() : Centre(main.bar->TabOutlineOf(1));
    QTest::mouseClick(main.bar, c.button, {}, at);
    EXPECT_EQ(closeEvents, 1) << c.what;
    if (c.kind == CloseKind::Free) {
        ASSERT_TRUE(testsupport::Eventually([&] { return form.isNull(); }));
    } else if (c.kind == CloseKind::Hide) {
        ASSERT_TRUE(testsupport::Eventually([&] { return !form->isVisible(); }));
    } else {
        // A refused close has no later state to wait for, so one pass of the event loop is enough
        // before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->isVisible()) << c.what;
    }
    EXPECT_EQ(main.bar->TabCount(), c.tabStays ? 2 : 1) << c.what;
    EXPECT_EQ(main.bar->GetTabName(0), QStringLiteral("Keep"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmartTabsClose,
    ::testing::Values(CloseCase{"glyph on a freed form: the tab goes", CloseKind::Free, Qt::LeftButton, false},
                      CloseCase{"glyph on a hidden form: the tab stays", CloseKind::Hide, Qt::LeftButton, true},
                      CloseCase{"a refused close keeps both", CloseKind::Refuse, Qt::LeftButton, true},
                      CloseCase{"middle click on a freed form", CloseKind::Free, Qt::MiddleButton, false},
                      CloseCase{"middle click on a hidden form", CloseKind::Hide, Qt::MiddleButton, true}));

// The glyph click on the loose tab, which has no form, fires OnCloseTab but leaves both tabs. A
// middle click on the pinned tab still closes its form and removes the tab, which the glyph could
// not do for a pinned tab.
TEST(SmartTabs, MiddleClickClosesPinnedTabsAndTabsWithoutFormsStay)
{
    ShownBar main;
    QPointer<ChildForm> form = main.AddChild(QStringLiteral("F"), QStringLiteral("P"), CloseKind::Free);
    main.bar->AddForm(form);
    main.bar->PinTab(0);
    main.bar->AddTab(QStringLiteral("Loose"));
    ASSERT_TRUE(main.ShowActive());
    int closeEvents = 0;
    main.bar->OnCloseTab = [&](QObject *, int, bool &) { ++closeEvents; };
    QTest::mouseClick(main.bar, Qt::LeftButton, {}, main.bar->CloseGlyphRect(1).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(closeEvents, 1);
    EXPECT_EQ(main.bar->TabCount(), 2);
    QTest::mouseClick(main.bar, Qt::MiddleButton, {}, Centre(main.bar->TabOutlineOf(0)));
    ASSERT_TRUE(testsupport::Eventually([&] { return form.isNull(); }));
    EXPECT_EQ(closeEvents, 2);
    EXPECT_EQ(main.bar->Tabs(), QStringList({"Loose"}));
}

TEST(SmartTabs, ABarDestroyedBeforeItsFormsLeavesThemInert)
{
    ShownBar main;
    QPointer<ChildForm> a = main.AddChild(QStringLiteral("A"), QStringLiteral("A"), CloseKind::Free);
    QPointer<ChildForm> b = main.AddChild(QStringLiteral("B"), QStringLiteral("B"), CloseKind::Free);
    main.bar->AddForm(a);
    main.bar->AddForm(b);
    ASSERT_TRUE(main.ShowActive());
    // The hook is a child object that the bar places on each added form.
    auto *hook = a->findChild<TOySmartTabs::TFormEventControl *>();
    ASSERT_NE(hook, nullptr);
    // After the bar is deleted the hook reports no bar. Activating, renaming and closing form a
    // must then run without touching the bar, and form b must survive.
    delete main.bar;
    EXPECT_EQ(hook->Bar(), nullptr);
    main.Area->setActiveSubWindow(oymdi::SubWindowOf(a));
    a->setWindowTitle(QStringLiteral("renamed"));
    oymdi::PostClose(a);
    ASSERT_TRUE(testsupport::Eventually([&] { return a.isNull(); }));
    EXPECT_FALSE(b.isNull());
}

// Fourteen tabs force scroll mode. One wheel notch up moves the offset to 25; two notches down
// bring it to 0, and it stays clamped there. Holding an arrow runs a repeat timer that steps until
// the end, and releasing the button stops the timer.
TEST(SmartTabs, ArrowsAndWheelScroll)
{
    ShownBar main;
    for (const QString &caption : Letters(14))
        main.bar->AddTab(caption);
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(0);
    ASSERT_TRUE(main.bar->InScrollMode());
    ASSERT_EQ(main.bar->ScrollOffset(), 0);

    SendWheel(main.bar, QPoint(100, 10), 120);
    EXPECT_EQ(main.bar->ScrollOffset(), 25);
    SendWheel(main.bar, QPoint(100, 10), -120);
    SendWheel(main.bar, QPoint(100, 10), -120);
    EXPECT_EQ(main.bar->ScrollOffset(), 0);

    const QPoint right = main.bar->RightArrowRect().center();
    QTest::mousePress(main.bar, Qt::LeftButton, {}, right);
    EXPECT_TRUE(main.bar->ScrollTimerActive());
    ASSERT_TRUE(testsupport::Eventually([&] { return main.bar->ScrollOffset() == main.bar->ScrollMaximum(); })) << main.bar->ScrollOffset();
    QTest::mouseRelease(main.bar, Qt::LeftButton, {}, right);
    EXPECT_FALSE(main.bar->ScrollTimerActive());

    QTest::mousePress(main.bar, Qt::LeftButton, {}, main.bar->LeftArrowRect().center());
    ASSERT_TRUE(testsupport::Eventually([&] { return main.bar->ScrollOffset() == 0; })) << main.bar->ScrollOffset();
    QTest::mouseRelease(main.bar, Qt::LeftButton, {}, main.bar->LeftArrowRect().center());

    // Activating the last tab scrolls it into view.
    main.bar->SetActiveTab(13);
    const QPolygon last = main.bar->TabOutlineOf(13);
    EXPECT_LE(last.boundingRect().right(), main.bar->ScrollViewRect().right() + 1);
}

// The right-click menu holds one action per tab, marked with OyTabIndex, and command actions
// marked with OyTabCommand. Index 95 exists both as a tab and as the pin command, and the two
// properties keep them apart. Triggering tabs 95, 96 and 99 only selects them. The pin command
// acts on PopupTab, the right-clicked tab 3, not on the active tab 99, and moves Form 3 to index
// 0.
TEST(SmartTabs, TabListMenuTellsCommandsFromTabIndexes)
{
    ShownBar main;
    for (int i = 0; i < 100; ++i)
        main.bar->AddTab(QStringLiteral("Form %1").arg(i));
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(3);
    QTest::mouseClick(main.bar, Qt::RightButton, {}, Centre(main.bar->TabOutlineOf(3)));
    QMenu *menu = main.bar->TabListMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(main.bar->PopupTab(), 3);
    QList<QAction *> tabs;
    QAction *pin = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->property("OyTabIndex").isValid())
            tabs << action;
        else if (action->property("OyTabCommand").toInt() == 95)
            pin = action;
    }
    ASSERT_EQ(tabs.size(), 100);
    EXPECT_TRUE(tabs[3]->isChecked());
    for (int index : {95, 96, 99}) {
        tabs[index]->trigger();
        EXPECT_EQ(main.bar->ActiveTab(), index);
        EXPECT_EQ(main.bar->PinnedTabs(), 0);
    }
    ASSERT_NE(pin, nullptr);
    pin->trigger();
    EXPECT_EQ(main.bar->GetTabName(0), QStringLiteral("Form 3"));
    EXPECT_TRUE(main.bar->TabPinned(0));
    menu->close();
}

namespace {

// Shows a bar with the two tabs and rests the pointer on the first until its hint shows;
// false when the bar or the hint does not show.
bool HintOnFirstOf(ShownBar &main, const QString &first, const QString &second)
{
    // Polls for up to 5000 ms because the hint appears only after a delay.
    main.bar->AddTab(first);
    main.bar->AddTab(second);
    if (!main.ShowActive())
        return false;
    SendMove(main.bar, Centre(main.bar->TabOutlineOf(0)), Qt::NoButton);
    return testsupport::Eventually([&] { return main.bar->Hint()->Active(); }, 5000);
}

} // namespace

TEST(SmartTabs, HintShowsTheFullNameBelowTheCursor)
{
    ShownBar main;
    ASSERT_TRUE(HintOnFirstOf(main, QStringLiteral("Muhasebe Fişleri Listesi Ayrıntılı"), QStringLiteral("B")));
    const QPoint at = Centre(main.bar->TabOutlineOf(0));
    EXPECT_EQ(main.bar->Hint()->Text(), QStringLiteral("Muhasebe Fişleri Listesi Ayrıntılı"));
    // The hint window's top is below the cursor's global y.
    EXPECT_GT(main.bar->Hint()->HintWindow()->y(), main.bar->mapToGlobal(at).y());
    SendMove(main.bar, Centre(main.bar->TabOutlineOf(1)), Qt::NoButton);
    ASSERT_TRUE(testsupport::Eventually([&] { return !main.bar->Hint()->Active(); }));
}

// ---------------------------------------------------------------- colours

namespace {

// Sum of the absolute RGB channel differences, ignoring alpha.
int Distance(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue());
}

} // namespace

TEST(SmartTabsPaint, HotTabGradientAndOutline)
{
    ShownBar main;
    for (const QString &caption : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        main.bar->AddTab(caption);
    // 0xC0C0C0 is grey 192 in every channel, which the later expectations use.
    main.bar->SetColorBackground(0xC0C0C0);
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(0);
    // Column 100 pixels into the hot tab 1. Row 14 of the gradient gives red 0 + 1792 / 27 = 66,
    // green 128 + 1778 / 27 = 193, and blue 64 + 896 / 27 = 97, within a distance of 12. Row 2
    // lies on the outline, which is mostly green.
    const int x = main.bar->TabOutlineOf(1).boundingRect().left() + 100;
    SendMove(main.bar, QPoint(x, 14), Qt::NoButton);
    ASSERT_EQ(main.bar->HotIndex(), 1);
    const QImage shown = main.bar->RenderBar();
    // $00408000 at the top to $0080FF80 at row 27.
    const QColor expected(0 + 128 * 14 / 27, 128 + 127 * 14 / 27, 64 + 64 * 14 / 27);
    EXPECT_LE(Distance(shown.pixel(x, 14), expected), 12) << qPrintable(QColor(shown.pixel(x, 14)).name());
    const QColor edge = shown.pixel(x, 2);
    EXPECT_GT(edge.green(), edge.red() + 40);
    EXPECT_GT(edge.green(), edge.blue() + 40);
    // An inactive tab: white to $00F0F0F0.
    const int y = main.bar->TabOutlineOf(2).boundingRect().left() + 100;
    EXPECT_LE(Distance(shown.pixel(y, 14), QColor(247, 247, 247)), 8);
}

TEST(SmartTabsPaint, ActiveTabBottomRowIsBlendedOpaqueAndTheBaseLineGrey)
{
    ShownBar main;
    for (const QString &caption : {QStringLiteral("A"), QStringLiteral("B")})
        main.bar->AddTab(caption);
    main.bar->SetColorBackground(0xC0C0C0);
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(0);
    const QImage shown = main.bar->RenderBar();
    const QImage &buffer = main.bar->BackBuffer();
    const int bottom = buffer.height() - 1;
    const int level = 255, bg = 192;
    // With background 192 and level 255, the blend is 192 + ((63 * 255) >> 8) = 192 + 62 = 254.
    // That is the active tab's bottom row at x 80, fully opaque, in the back buffer.
    const int blended = bg + (((255 - bg) * level) >> 8);
    EXPECT_EQ(buffer.pixel(80, bottom), qRgba(blended, blended, blended, level));
    // Column 600 lies past both tabs, where the bottom row is the opaque grey 128 base line.
    EXPECT_EQ(buffer.pixel(600, bottom), qRgba(128, 128, 128, 255));
    // Away from the tabs the buffer keeps the background colour with alpha 0, and the
    // window shows that colour; the window's line at row 27 is $00999999.
    EXPECT_EQ(buffer.pixel(600, 5), qRgba(192, 192, 192, 0));
    EXPECT_EQ(shown.pixel(600, 5), qRgb(192, 192, 192));
    EXPECT_EQ(shown.pixel(600, 27), qRgb(153, 153, 153));
}

TEST(SmartTabsPaint, CloseGlyphColoursByState)
{
    ShownBar main;
    for (const QString &caption : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        main.bar->AddTab(caption);
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(0);
    const QRect glyph = main.bar->CloseGlyphRect(1);
    // A point on the glyph's ring, left + 2 and top + 5. It is far from red at rest, turns red
    // under hover, and turns dark grey while pressed. Releasing at (5, 5), away from the glyph,
    // closes nothing.
    const QPoint ring(glyph.left() + 2, glyph.top() + 5);
    EXPECT_GT(Distance(main.bar->RenderBar().pixel(ring), QColor(192, 52, 52)), 100);
    SendMove(main.bar, glyph.center(), Qt::NoButton);
    EXPECT_LE(Distance(main.bar->RenderBar().pixel(ring), QColor(192, 52, 52)), 12);
    QTest::mousePress(main.bar, Qt::LeftButton, {}, glyph.center());
    SendMove(main.bar, glyph.center(), Qt::LeftButton);
    EXPECT_EQ(main.bar->ClosePressedTab(), 1);
    EXPECT_LE(Distance(main.bar->RenderBar().pixel(ring), QColor(52, 52, 52)), 12);
    QTest::mouseRelease(main.bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(main.bar->TabCount(), 3);
}

TEST(SmartTabsPaint, ArrowsShowWhichWayCanScroll)
{
    ShownBar main;
    for (const QString &caption : Letters(14))
        main.bar->AddTab(caption);
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(0);
    ASSERT_TRUE(main.bar->InScrollMode());
    // Sample points on the left and right arrows, relative to the pinned area and the scroll view.
    // An arrow that can scroll is fully opaque (alpha 255), and one that cannot is dimmed to 224.
    // At offset 0 only the right arrow is opaque; at the maximum only the left one is.
    const int k = main.bar->height() - 7;
    const QPoint left(main.bar->PinnedAreaWidth() + 12 - 4, k - 7);
    const QPoint right(main.bar->PinnedAreaWidth() + 20 + main.bar->ScrollViewWidth() + 7 + 3, k - 7);
    main.bar->RenderBar();
    EXPECT_EQ(qAlpha(main.bar->BackBuffer().pixel(left)), 224);
    EXPECT_EQ(qAlpha(main.bar->BackBuffer().pixel(right)), 255);
    // ScrollStep(false) steps toward ScrollMaximum, so the loop ends at the right end.
    while (main.bar->ScrollOffset() < main.bar->ScrollMaximum())
        main.bar->ScrollStep(false);
    main.bar->RenderBar();
    EXPECT_EQ(qAlpha(main.bar->BackBuffer().pixel(left)), 255);
    EXPECT_EQ(qAlpha(main.bar->BackBuffer().pixel(right)), 224);
}

// In scroll mode, the first glyph click on the inactive tab 2 only activates it; the second click,
// now on the active tab, fires OnCloseTab.
TEST(SmartTabs, InScrollModeOnlyTheActiveTabsGlyphCloses)
{
    ShownBar main;
    for (const QString &caption : Letters(14))
        main.bar->AddTab(caption);
    ASSERT_TRUE(main.ShowActive());
    main.bar->SetActiveTab(0);
    ASSERT_TRUE(main.bar->InScrollMode());
    int closes = 0;
    main.bar->OnCloseTab = [&](QObject *, int, bool &) { ++closes; };
    QTest::mouseClick(main.bar, Qt::LeftButton, {}, main.bar->CloseGlyphRect(2).center());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(main.bar->ActiveTab(), 2);
    QTest::mouseClick(main.bar, Qt::LeftButton, {}, main.bar->CloseGlyphRect(2).center());
    EXPECT_EQ(closes, 1);
}

// ---------------------------------------------------------------- menu search

namespace {

struct SearchFixture : ShownBar
{
    // Builds a Stok menu whose commands exercise the search filters. Stok Kartı has its own
    // counter and the others share one. Sipariş is disabled, Kampanya has no triggered handler,
    // and Sabit sits in a hidden sub-menu. The macro line maps mnuAlis to FT, and the "a macro
    // names its command" case shows the name matching regardless of case.
    SearchFixture()
    {
        menuBar = new QMenuBar;
        QMenu *stock = menuBar->addMenu(QStringLiteral("&Stok"));
        const auto command = [&](QMenu *menu, const QString &caption, const QString &name, int *counter) {
            QAction *action = menu->addAction(caption);
            action->setObjectName(name);
            if (counter)
                QObject::connect(action, &QAction::triggered, action, [counter] { ++*counter; });
            return action;
        };
        command(stock, QStringLiteral("Stok Kartı"), QStringLiteral("mnuStokKarti"), &stokKarti);
        command(stock, QStringLiteral("Risk Analizi"), QStringLiteral("mnuRisk"), &other);
        command(stock, QStringLiteral("Servis Kaskı"), QStringLiteral("mnuServis"), &other);
        command(stock, QStringLiteral("Sipariş Kartı"), QStringLiteral("mnuSiparis"), &other)->setEnabled(false);
        command(stock, QStringLiteral("Satış Kampanyası"), QStringLiteral("mnuKampanya"), nullptr);
        command(stock, QStringLiteral("Alış Faturası"), QStringLiteral("mnuAlis"), &other);
        QMenu *hidden = stock->addMenu(QStringLiteral("Gizli"));
        command(hidden, QStringLiteral("Sabit Kıymet"), QStringLiteral("mnuSabit"), &other);
        hidden->menuAction()->setVisible(false);
        bar->SetOy_MainMenu(menuBar);
        bar->AddTab(QStringLiteral("A"));
        bar->Loaded();
        bar->SetMacroLines({QStringLiteral("MNUALIS=ft")});
    }
    // The menu bar has no parent, so the fixture deletes it itself.
    ~SearchFixture() { delete menuBar; }

    QStringList ResultTexts() const
    {
        QStringList texts;
        QListWidget *list = bar->ResultForm()->JvImageListBox1;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // A click widens the search box; the width changes over time, so the check polls until it
    // reaches kSearchOpenWidth.
    void Open()
    {
        QTest::mouseClick(bar->Oy_AramaBtnEdit(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::Eventually([&] { return bar->Oy_AramaBtnEdit()->width() == int(TOySmartTabs::kSearchOpenWidth); })) << bar->Oy_AramaBtnEdit()->width();
    }

    TOyGenelCmp genel;
    QMenuBar *menuBar = nullptr;
    int stokKarti = 0;
    int other = 0;
};

} // namespace

TEST(SmartTabsSearch, TypingFindsInitialsOnTopThenContainment)
{
    SearchFixture f;
    ASSERT_TRUE(f.ShowActive());
    TsComboEdit *box = f.bar->Oy_AramaBtnEdit();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->width(), int(TOySmartTabs::kSearchClosedWidth));
    EXPECT_EQ(box->placeholderText(), QStringLiteral("Arama..."));
    EXPECT_TRUE(box->text().isEmpty());
    // The collapsed box sits 10 pixels from the bar's right edge, and AvailableWidth excludes the
    // box and that margin.
    EXPECT_EQ(f.bar->AvailableWidth(), f.bar->width() - box->width() - 10);
    EXPECT_EQ(box->geometry().right() + 1, f.bar->width() - 10);

    f.Open();
    EXPECT_TRUE(box->text().isEmpty());
    // Typed text is shown upper-cased. "sk" finds the two commands with initials S and K first,
    // then Risk Analizi, which contains "sk". The first result is selected while focus stays in
    // the box.
    QTest::keyClicks(box, QStringLiteral("sk"));
    EXPECT_EQ(box->text(), QStringLiteral("SK"));
    EXPECT_EQ(f.ResultTexts(), QStringList({"Servis Kaskı", "Stok Kartı", "Risk Analizi"}));
    EXPECT_TRUE(f.bar->ResultsVisible());
    EXPECT_EQ(f.bar->ResultForm()->JvImageListBox1->currentRow(), 0);
    EXPECT_TRUE(box->hasFocus());
}

struct SearchCase
{
    const char *what;
    const char *typed;
    // Captions expected from Search, in order.
    QStringList found;
};

class SmartTabsSearchCases : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(SmartTabsSearchCases, Matches)
{
    const SearchCase &c = GetParam();
    SearchFixture f;
    QStringList texts;
    for (QAction *action : f.bar->Search(QString::fromUtf8(c.typed)))
        texts << action->text();
    EXPECT_EQ(texts, c.found) << c.what;
}

// "alisfat" matches Alış Faturası because ı and ş fold to i and s and the caption's blank is
// skipped. "stok k" becomes STOKK, which fits only Stok Kartı.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmartTabsSearchCases,
    ::testing::Values(
        SearchCase{"a macro names its command", "FT", {"Alış Faturası"}},
        SearchCase{"Turkish letters fold to their base letters", "alisfat", {"Alış Faturası"}},
        SearchCase{"disabled, hidden and handler-less commands never show", "KAMPANYA", {}},
        SearchCase{"a command inside a hidden sub-menu never shows", "SABIT", {}},
        SearchCase{"a disabled command never shows", "SIPARIS", {}},
        SearchCase{"blanks in the typed text are ignored", "stok k", {"Stok Kartı"}},
        SearchCase{"blank text finds nothing", "   ", {}}));

// Down twice selects row 2 and Up returns to row 1, Stok Kartı, without moving the text cursor.
// Enter triggers that command; the extra event pass confirms that it runs once, runs nothing else,
// and closes the search.
TEST(SmartTabsSearch, UpDownMoveTheSelectionAndEnterRunsOnce)
{
    SearchFixture f;
    ASSERT_TRUE(f.ShowActive());
    TsComboEdit *box = f.bar->Oy_AramaBtnEdit();
    f.Open();
    QTest::keyClicks(box, QStringLiteral("sk"));
    QListWidget *list = f.bar->ResultForm()->JvImageListBox1;
    ASSERT_EQ(list->count(), 3);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->cursorPosition(), 2);
    EXPECT_EQ(box->text(), QStringLiteral("SK"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(testsupport::Eventually([&] { return f.stokKarti == 1; })) << f.stokKarti;
    QCoreApplication::processEvents();
    EXPECT_EQ(f.stokKarti, 1);
    EXPECT_EQ(f.other, 0);
    EXPECT_TRUE(f.bar->SearchClosed());
    EXPECT_FALSE(f.bar->ResultsVisible());
}

TEST(SmartTabsSearch, EscapeClosesAndTheBoxCollapses)
{
    SearchFixture f;
    ASSERT_TRUE(f.ShowActive());
    TsComboEdit *box = f.bar->Oy_AramaBtnEdit();
    f.Open();
    QTest::keyClicks(box, QStringLiteral("risk"));
    EXPECT_TRUE(f.bar->ResultsVisible());
    // Escape closes the results, clears the text and shrinks the box back to kSearchClosedWidth
    // without running a command.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(f.bar->SearchClosed());
    EXPECT_FALSE(f.bar->ResultsVisible());
    ASSERT_TRUE(testsupport::Eventually([&] { return box->width() == int(TOySmartTabs::kSearchClosedWidth); })) << box->width();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(f.other, 0);
}

TEST(SmartTabsSearch, DeletingTheTextKeepsThePreviousResults)
{
    SearchFixture f;
    ASSERT_TRUE(f.ShowActive());
    TsComboEdit *box = f.bar->Oy_AramaBtnEdit();
    f.Open();
    QTest::keyClicks(box, QStringLiteral("risk"));
    ASSERT_EQ(f.ResultTexts(), QStringList({"Risk Analizi"}));
    box->selectAll();
    // Emptying the box does not clear the list; the results from "risk" remain.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(f.ResultTexts(), QStringList({"Risk Analizi"}));
}

TEST(SmartTabsSearch, NoMenuNoBox)
{
    // With no main menu set, the search box stays hidden, the whole width is left for tabs, and
    // Search returns nothing.
    LooseBar loose(670);
    loose.bar->Loaded();
    EXPECT_FALSE(loose.bar->Oy_AramaBtnEdit()->isVisibleTo(&loose.parent));
    EXPECT_EQ(loose.bar->AvailableWidth(), 670);
    EXPECT_TRUE(loose.bar->Search(QStringLiteral("x")).isEmpty());
}

TEST(SmartTabsSearch, EachKeyPressSearchesOnce)
{
    SearchFixture f;
    ASSERT_TRUE(f.ShowActive());
    TsComboEdit *box = f.bar->Oy_AramaBtnEdit();
    f.Open();
    // Every search clears the result list, which resets its model. The counting ends with
    // the test: the list goes later (the pop-up holding it is deleted from the event loop,
    // in whatever test runs next in this process), and its last reset must not count into
    // this test's finished frame.
    int resets = 0;
    QObject counting;
    QObject::connect(f.bar->ResultForm()->JvImageListBox1->model(), &QAbstractItemModel::modelReset, &counting,
                     [&] { ++resets; });
    QTest::keyClick(box, Qt::Key_R);
    EXPECT_EQ(resets, 1);
    QTest::keyClick(box, Qt::Key_I);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(f.ResultTexts(), QStringList({"Risk Analizi"}));
}

struct MenuChangeCase
{
    const char *what;
    const char *typed;
    std::function<void(QMenuBar *)> change;
    QStringList found;
};

class SmartTabsSearchAfterMenuChange : public ::testing::TestWithParam<MenuChangeCase>
{
};

// The search reads the menu once and keeps what it read: every later change of the menu
// must still show in the next search.
TEST_P(SmartTabsSearchAfterMenuChange, SeesTheChange)
{
    const MenuChangeCase &c = GetParam();
    SearchFixture f;
    // The first call makes the bar read the menu before it changes.
    f.bar->Search(QString::fromUtf8(c.typed));
    c.change(f.menuBar);
    QStringList texts;
    for (QAction *action : f.bar->Search(QString::fromUtf8(c.typed)))
        texts << action->text();
    EXPECT_EQ(texts, c.found) << c.what;
}

namespace {

// Looks one level deep in each top-level menu for an exact caption; returns nullptr when none
// matches.
QAction *Command(QMenuBar *menuBar, const char *caption)
{
    for (QAction *top : menuBar->actions())
        if (QMenu *menu = top->menu())
            for (QAction *action : menu->actions())
                if (action->text() == QString::fromUtf8(caption))
                    return action;
    return nullptr;
}

QAction *AddCommand(QMenu *menu, const QString &caption)
{
    // The empty handler is connected because commands without a triggered handler never appear in
    // search results.
    QAction *action = menu->addAction(caption);
    QObject::connect(action, &QAction::triggered, action, [] {});
    return action;
}

} // namespace

// In each case, a change made after the first Search must show in the second. That covers new
// commands in old or new menus, a rename, enabling or disabling, showing a hidden sub-menu, adding
// a handler, and deleting a command.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmartTabsSearchAfterMenuChange,
    ::testing::Values(
        MenuChangeCase{"a command added to a menu", "KASA",
                       [](QMenuBar *m) { AddCommand(m->actions().first()->menu(), QStringLiteral("Kasa Fişi")); },
                       {"Kasa Fişi"}},
        MenuChangeCase{"a command added to a new menu", "KASA",
                       [](QMenuBar *m) { AddCommand(m->addMenu(QStringLiteral("Finans")), QStringLiteral("Kasa Fişi")); },
                       {"Kasa Fişi"}},
        MenuChangeCase{"a command renamed", "KASA",
                       [](QMenuBar *m) { Command(m, "Risk Analizi")->setText(QStringLiteral("Kasa Raporu")); },
                       {"Kasa Raporu"}},
        MenuChangeCase{"a command disabled", "RISK",
                       [](QMenuBar *m) { Command(m, "Risk Analizi")->setEnabled(false); }, {}},
        MenuChangeCase{"a command enabled", "SIPARIS",
                       [](QMenuBar *m) { Command(m, "Sipariş Kartı")->setEnabled(true); }, {"Sipariş Kartı"}},
        MenuChangeCase{"a hidden sub-menu shown", "SABIT",
                       [](QMenuBar *m) {
                           for (QAction *action : m->actions().first()->menu()->actions())
                               if (action->menu())
                                   action->setVisible(true);
                       },
                       {"Sabit Kıymet"}},
        MenuChangeCase{"a command given a click handler", "KAMPANYA",
                       [](QMenuBar *m) {
                           QAction *action = Command(m, "Satış Kampanyası");
                           QObject::connect(action, &QAction::triggered, action, [] {});
                       },
                       {"Satış Kampanyası"}},
        MenuChangeCase{"a command removed", "RISK", [](QMenuBar *m) { delete Command(m, "Risk Analizi"); }, {}}));

TEST(SmartTabsSearch, NewMacroLinesAreUsedAtOnce)
{
    SearchFixture f;
    EXPECT_TRUE(f.bar->Search(QStringLiteral("ZQ")).isEmpty());
    // Both lines name the same command, in different case; the first line's macro ZQ wins, so ZZ
    // finds nothing. The new lines take effect in the very next Search.
    f.bar->SetMacroLines({QStringLiteral("mnuRisk=zq"), QStringLiteral("MNURISK=zz")});
    ASSERT_EQ(f.bar->Search(QStringLiteral("ZQ")).size(), 1);
    EXPECT_EQ(f.bar->Search(QStringLiteral("ZQ")).first()->text(), QStringLiteral("Risk Analizi"))
        << "the first line naming a command holds its macro";
    EXPECT_TRUE(f.bar->Search(QStringLiteral("ZZ")).isEmpty());
}

TEST(SmartTabs, HintNeverStandsOverAnOpenMenu)
{
    ShownBar main;
    ASSERT_TRUE(HintOnFirstOf(main, QStringLiteral("Muhasebe Fişleri Listesi Ayrıntılı"),
                              QStringLiteral("Stok Hareketleri Ayrıntılı")));
    const QPoint first = Centre(main.bar->TabOutlineOf(0));

    // Opening the tab menu takes the hint away at once.
    QTest::mouseClick(main.bar, Qt::RightButton, {}, first);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(main.bar->Hint()->Active());

    // The pointer rests on another tab while the menu is open: longer than the hint's
    // delay, the hint stays away.
    main.bar->HintTick();
    SendMove(main.bar, Centre(main.bar->TabOutlineOf(1)), Qt::NoButton);
    QElapsedTimer rested;
    rested.start();
    while (rested.elapsed() < 1000) {
        main.bar->HintTick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(main.bar->Hint()->Active()) << rested.elapsed() << " ms";
    }
    QApplication::activePopupWidget()->close();
    // After the popup closes, a one-pixel move is needed to start the hint again, which then shows
    // tab 1's full name.
    SendMove(main.bar, Centre(main.bar->TabOutlineOf(1)) + QPoint(1, 0), Qt::NoButton);
    ASSERT_TRUE(testsupport::Eventually([&] { return main.bar->Hint()->Active(); }, 5000));
    EXPECT_EQ(main.bar->Hint()->Text(), QStringLiteral("Stok Hareketleri Ayrıntılı"));
}
