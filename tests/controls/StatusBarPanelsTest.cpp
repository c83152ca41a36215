/*
 * Checks that TStatusBar panels appear as labels laid out in list order. Each panel keeps its own
 * width except the last, which stretches to the bar's right edge. The fixture's Build adds panels,
 * then shows the bar at 600 pixels and lets pending events run so the label geometry is final
 * before anything is measured. Other tests cover alignment passed through to the label, deletion
 * and clearing with out-of-range indexes, and RefreshFirstPanel removing a temporary message that
 * hides the panels.
 */
#include "StatusBarPanels.h"

#include "AppTestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct StatusBarPanels : ::testing::Test
{
    // Declared before the bar, so the application exists before any widget is constructed.
    QApplication &app = testsupport::Application();
    TStatusBar bar;

    /// Adds panels of the given widths and texts and shows the bar at width 600.
    void Build(const QList<QPair<int, QString>> &panels)
    {
        for (const auto &[width, text] : panels) {
            TStatusPanel *panel = bar.Panels().Add();
            panel->SetWidth(width);
            panel->SetText(text);
        }
        bar.resize(600, 24);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // Lets queued layout work finish before label positions and widths are read.
        QApplication::processEvents();
    }
};

TEST_F(StatusBarPanels, PanelsStandInOrderWithTheirWidthsAndTheLastTakesTheRest)
{
    Build({{120, QStringLiteral("Kayıt Sayısı")}, {80, QStringLiteral("42")}, {100, QStringLiteral("Hazır")}});
    ASSERT_EQ(bar.Panels().Count(), 3);
    int x = -1;
    for (int i = 0; i < 3; ++i) {
        const TStatusPanel *panel = bar.Panels().Items(i);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Index(), i);
        EXPECT_EQ(panel->Label()->text(), panel->Text());
        EXPECT_GT(panel->Label()->x(), x) << "panel " << i << " stands right of the one before";
        x = panel->Label()->x();
    }
    // Only the last panel ignores its width: 120 and 80 hold, while the last grows past its 100 to
    // reach within 20 pixels of the bar's edge.
    EXPECT_EQ(bar.Panels()[0]->Label()->width(), 120);
    EXPECT_EQ(bar.Panels()[1]->Label()->width(), 80);
    const QLabel *last = bar.Panels()[2]->Label();
    EXPECT_GT(last->width(), 100) << "the last panel stretches over the rest of the bar";
    EXPECT_GE(last->geometry().right(), bar.width() - 20);

    // Changing a width re-lays out the bar: the first label takes 200, keeps its place before the
    // second, and the second keeps 80.
    bar.Panels()[0]->SetWidth(200);
    QApplication::processEvents();
    EXPECT_EQ(bar.Panels()[0]->Label()->width(), 200);
    EXPECT_LT(bar.Panels()[0]->Label()->x(), bar.Panels()[1]->Label()->x()) << "order kept after a new width";
    EXPECT_EQ(bar.Panels()[1]->Label()->width(), 80);
}

TEST_F(StatusBarPanels, AlignmentReachesTheLabel)
{
    struct Case
    {
        Qt::Alignment given, horizontal;
    };
    // Only the horizontal part of a given alignment is kept. The label always receives it combined
    // with AlignVCenter, so AlignRight|AlignTop becomes AlignRight|AlignVCenter.
    const Case cases[] = {
        {Qt::AlignLeft, Qt::AlignLeft},
        {Qt::AlignRight, Qt::AlignRight},
        {Qt::AlignHCenter, Qt::AlignHCenter},
        {Qt::AlignRight | Qt::AlignTop, Qt::AlignRight},  // the vertical part stays centred
    };
    TStatusPanel *panel = bar.Panels().Add();
    EXPECT_EQ(panel->Alignment(), Qt::AlignLeft) << "left by default";
    for (const Case &c : cases) {
        panel->SetAlignment(c.given);
        EXPECT_EQ(panel->Alignment(), c.horizontal);
        EXPECT_EQ(panel->Label()->alignment(), c.horizontal | Qt::AlignVCenter);
    }
}

TEST_F(StatusBarPanels, DeleteClearAndIndexesOutOfRange)
{
    Build({{50, QStringLiteral("a")}, {50, QStringLiteral("b")}, {50, QStringLiteral("c")}});
    // Items returns null for indexes outside 0..Count-1, and Delete ignores them.
    EXPECT_EQ(bar.Panels().Items(-1), nullptr);
    EXPECT_EQ(bar.Panels().Items(3), nullptr);
    bar.Panels().Delete(5);
    EXPECT_EQ(bar.Panels().Count(), 3) << "an index outside the list does nothing";

    // A QPointer turns null when its label is destroyed, which shows that deleting a panel also
    // frees its label.
    QPointer<QLabel> middle = bar.Panels()[1]->Label();
    bar.Panels().Delete(1);
    EXPECT_TRUE(middle.isNull()) << "the label goes with its panel";
    ASSERT_EQ(bar.Panels().Count(), 2);
    EXPECT_EQ(bar.Panels()[0]->Text(), QStringLiteral("a"));
    EXPECT_EQ(bar.Panels()[1]->Text(), QStringLiteral("c"));
    // After deleting index 1, the old third panel moves to index 1 and reports that index.
    EXPECT_EQ(bar.Panels()[1]->Index(), 1);

    bar.Panels().Clear();
    EXPECT_EQ(bar.Panels().Count(), 0);
    EXPECT_TRUE(bar.findChildren<QLabel *>().isEmpty());
    bar.RefreshFirstPanel();  // nothing to show, nothing happens
}

TEST_F(StatusBarPanels, RefreshFirstPanelDropsATemporaryMessage)
{
    Build({{150, QStringLiteral("Toplam")}, {50, QStringLiteral("7")}});
    // While a temporary message is shown, the panel labels are hidden; RefreshFirstPanel clears
    // the message and shows them again with their text intact.
    bar.showMessage(QStringLiteral("Aktarılıyor"));
    QApplication::processEvents();
    EXPECT_FALSE(bar.Panels()[0]->Label()->isVisible()) << "a message covers the panels";
    bar.RefreshFirstPanel();
    QApplication::processEvents();
    EXPECT_TRUE(bar.currentMessage().isEmpty());
    EXPECT_TRUE(bar.Panels()[0]->Label()->isVisible());
    EXPECT_EQ(bar.Panels()[0]->Text(), QStringLiteral("Toplam"));
}

} // namespace
