/*
 * Checks TOySplitter, whose handle collapses one pane, the one Neighbour() returns, to one pixel
 * on a double click and brings it back on the next. Each test builds a Split fixture: a shown
 * window holding the splitter and two list panes, with the neighbour given its size first. The
 * parameterised suites run the toggle for all four alignments and drag the bar before a double
 * click. The other tests cover the click that follows a double click, an attached QAction with its
 * tooltip and callback, and the painted gradient and grip.
 */
#include "OySplitterU.h"

#include "ControlsTestSupport.h"

#include <QAction>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown splitter of two panes, the neighbour sized first.
struct Split : testsupport::ApplicationFirst
{
    QWidget window;
    TOySplitter *splitter;
    QListWidget *a, *b;

    // The alignment sets both the direction and the pane sized first. Top and bottom stack the
    // panes, so total is a height. Top and left size pane 0, the others pane 1. For example,
    // alLeft with 200 in 600 asks for {200, 600 - handleWidth - 200}, so the two panes and the
    // handle add up to total.
    Split(TAlign align, int neighbourSize, int total)
    {
        splitter = new TOySplitter(align, &window);
        a = new QListWidget;
        b = new QListWidget;
        splitter->addWidget(a);
        splitter->addWidget(b);
        const bool stacked = align == alTop || align == alBottom;
        splitter->resize(stacked ? QSize(200, total) : QSize(total, 200));
        const int n = (align == alTop || align == alLeft) ? 0 : 1;
        QList<int> sizes{0, 0};
        sizes[n] = neighbourSize;
        sizes[1 - n] = total - splitter->handleWidth() - neighbourSize;
        splitter->setSizes(sizes);
        window.resize(splitter->size());
        window.show();
        // Mouse events and handle geometry are only meaningful once the window is really on
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    int NeighbourSize() const
    {
        // The splitter itself says which pane is its neighbour, so the test checks its choice
        // rather than the fixture's index.
        const int n = splitter->Neighbour() == a ? 0 : 1;
        return splitter->sizes()[n];
    }
    // QSplitter keeps handle 0 hidden, so handle 1 is the bar between the two panes.
    QSplitterHandle *Handle() const { return splitter->handle(1); }
    void DoubleClick() { QTest::mouseDClick(Handle(), Qt::LeftButton, Qt::NoModifier, Handle()->rect().center()); }
};

struct ToggleCase
{
    const char *name;
    TAlign align;
};

class SplitterToggle : public ::testing::TestWithParam<ToggleCase>
{
};

TEST_P(SplitterToggle, ADoubleClickCollapsesAndASecondRestores)
{
    Split s(GetParam().align, 120, 400);
    // Before any toggle, the remembered size equals the neighbour widget's current size.
    EXPECT_EQ(s.splitter->RememberedSize(), s.splitter->Neighbour()->size());
    EXPECT_EQ(s.NeighbourSize(), 120);
    s.DoubleClick();
    // Collapsing leaves one pixel, not zero.
    EXPECT_EQ(s.NeighbourSize(), 1);
    s.DoubleClick();
    EXPECT_EQ(s.NeighbourSize(), 120);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitterToggle,
                         ::testing::Values(ToggleCase{"top", alTop}, ToggleCase{"bottom", alBottom},
                                           ToggleCase{"left", alLeft}, ToggleCase{"right", alRight}),
                         [](const auto &info) { return std::string(info.param.name); });

struct WidthCase
{
    const char *name;
    int draggedTo;
    int expected;
};

class SplitterDragged : public ::testing::TestWithParam<WidthCase>
{
};

// Starting from 200 in 600, the bar is dragged to draggedTo and then double-clicked. The cases
// show that a width near the remembered 200 collapses the pane: 100 and 250 give 1. A width
// further off restores 200: 90 and 320 do.
TEST_P(SplitterDragged, ALeftNeighbourCollapsesNearItsWidthElseRestores)
{
    Split s(alLeft, 200, 600);
    // Drag the bar with the mouse to the new width.
    QSplitterHandle *h = s.Handle();
    const QPoint start = h->rect().center();
    QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(h, start + QPoint(GetParam().draggedTo - 200, 0));
    QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, start + QPoint(GetParam().draggedTo - 200, 0));
    // The drag must land exactly; otherwise the double click would be judged from the wrong width.
    ASSERT_EQ(s.NeighbourSize(), GetParam().draggedTo);
    s.DoubleClick();
    EXPECT_EQ(s.NeighbourSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitterDragged,
                         ::testing::Values(WidthCase{"beyond_one_and_a_half_restores", 320, 200},
                                           WidthCase{"within_collapses", 250, 1},
                                           WidthCase{"half_collapses", 100, 1},
                                           WidthCase{"below_half_restores", 90, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

// After a double click collapses the pane to 1, its second press must leave no drag pending. A
// following drag of 150 therefore moves the bar from 1 to exactly 151.
TEST(Splitter, ThePressOfADoubleClickStartsNoDrag)
{
    Split s(alLeft, 200, 600);
    s.DoubleClick();
    EXPECT_EQ(s.NeighbourSize(), 1);
    EXPECT_FALSE(s.splitter->DoubleClicked()) << "the double click's second press cleared the flag";
    // The next press drags as usual.
    QSplitterHandle *h = s.Handle();
    const QPoint start = h->rect().center();
    QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(h, start + QPoint(150, 0));
    QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, start + QPoint(150, 0));
    EXPECT_EQ(s.NeighbourSize(), 151);
}

// Once SetAction is called, the handle's tooltip is the action's tooltip plus its shortcut in
// brackets. Triggering the action toggles the pane like a double click. OnDblClick is set between
// the two triggers, so it counts only the second one.
TEST(Splitter, TheActionTogglesAndNamesItsShortcut)
{
    Split s(alTop, 120, 400);
    QAction action(QStringLiteral("Gizle"));
    action.setToolTip(QStringLiteral("Paneli gizle"));
    action.setShortcut(QKeySequence(QStringLiteral("F9")));
    s.splitter->SetAction(&action);
    EXPECT_EQ(s.Handle()->toolTip(), QStringLiteral("Paneli gizle (F9)"));
    action.trigger();
    EXPECT_EQ(s.NeighbourSize(), 1);
    int runs = 0;
    s.splitter->OnDblClick = [&](QObject *) { ++runs; };
    action.trigger();
    EXPECT_EQ(s.NeighbourSize(), 120);
    EXPECT_EQ(runs, 1);
}

// With ColorA red and ColorB blue, the 7-pixel bar of a top splitter runs from mostly red at row 0
// to mostly blue at row 6. The grip spans 40 pixels, and its first dot shows white at row 3.
TEST(Splitter, TheBarPaintsItsGradientAndGrip)
{
    Split s(alTop, 120, 400);
    s.splitter->SetOy_ColorA(QColor(255, 0, 0));
    s.splitter->SetOy_ColorB(QColor(0, 0, 255));
    const QImage bar = s.Handle()->grab().toImage();
    ASSERT_EQ(bar.height(), 7);
    const QColor top = bar.pixelColor(2, 0), bottom = bar.pixelColor(2, 6);
    EXPECT_GT(top.red(), top.blue());
    EXPECT_GT(bottom.blue(), bottom.red());
    auto *handle = static_cast<TOySplitterHandle *>(s.Handle());
    EXPECT_EQ(handle->GripEnd() - handle->GripStart(), 40);
    EXPECT_EQ(bar.pixelColor(handle->GripStart() + 2, 3), QColor(Qt::white)) << "a dot's light corner";
}

} // namespace
