/*
 * Checks a panel widget's frame, drawing and named properties. The parameterized cases set outer
 * and inner bevels, a border style and a bevel width, then expect FrameSize to equal the offset
 * where a zero-margin layout places a child label. The pixel check renders the panel with grab and
 * compares its edge colours with the palette's Light and Dark roles. The last check sets values
 * through Qt's property system by their names.
 */
#include "TsPanel.h"

#include "ControlsTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One bevel and border setting, with the frame it must produce; in these cases each bevel other
// than bvNone takes the width and bsSingle adds one more, so 3 + 3 + 1 gives 7.
struct BevelCase
{
    const char *what;
    TBevelCut outer, inner;
    TPanelBorderStyle border;
    int width;
    int frame; // pixels taken on each side
};

const BevelCase kBevelCases[] = {
    {"a new panel's raised bevel", bvRaised, bvNone, bsNone, 1, 1},
    {"no bevels", bvNone, bvNone, bsNone, 1, 0},
    {"both bevels", bvRaised, bvLowered, bsNone, 1, 2},
    {"wide bevels and a border", bvLowered, bvSpace, bsSingle, 3, 7},
    {"a zero width counts as one", bvRaised, bvNone, bsNone, 0, 1},
};

class PanelBevels : public testing::TestWithParam<BevelCase>
{
};

TEST_P(PanelBevels, ChildrenKeepClearOfTheFrame)
{
    const BevelCase &c = GetParam();
    testsupport::Application();
    TsPanel panel;
    panel.SetBevelOuter(c.outer);
    panel.SetBevelInner(c.inner);
    panel.SetBorderStyle(c.border);
    panel.SetBevelWidth(c.width);
    EXPECT_EQ(panel.FrameSize(), c.frame) << c.what;
    // A layout with zero margins puts the label at the panel's contents origin, so the label's
    // top-left shows only the inset that the panel reserves for its frame.
    auto *layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("x"), &panel);
    layout->addWidget(label);
    panel.resize(100, 50);
    panel.show();
    // Showing the panel queues the layout pass, and processing events runs it before the label's
    // geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(label->geometry().topLeft(), QPoint(c.frame, c.frame)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelBevels, testing::ValuesIn(kBevelCases));

TEST(TsPanelTest, RaisedAndLoweredBevelsDrawOppositeEdges)
{
    testsupport::Application();
    TsPanel panel;
    panel.resize(40, 30);
    panel.SetBevelOuter(bvRaised);
    // grab paints the widget into a pixmap without the panel being shown, so each bevel setting is
    // captured straight after it is changed.
    const QImage raised = panel.grab().toImage();
    panel.SetBevelOuter(bvLowered);
    const QImage lowered = panel.grab().toImage();
    // Column 0 is the left edge and 39 the right edge of the 40-pixel width; row 10 lies away from
    // the corners, where the two edges meet.
    EXPECT_EQ(raised.pixel(0, 10), panel.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(raised.pixel(39, 10), panel.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(lowered.pixel(0, 10), panel.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(lowered.pixel(39, 10), panel.palette().color(QPalette::Light).rgb());
    panel.SetBevelOuter(bvNone);
    const QImage flat = panel.grab().toImage();
    // With no bevel, the edge pixel has to match the middle pixel.
    EXPECT_EQ(flat.pixelColor(0, 10), flat.pixelColor(20, 10)) << "no bevel: plain background";
}

TEST(TsPanelTest, PropertiesByName)
{
    testsupport::Application();
    TsPanel panel;
    EXPECT_EQ(panel.SkinSection(), QStringLiteral("PANEL"));
    // setProperty returns true only for a declared property, so each ASSERT also proves that the
    // name is registered with the meta-object system.
    ASSERT_TRUE(panel.setProperty("BevelOuter", int(bvNone)));
    EXPECT_EQ(panel.BevelOuter(), bvNone);
    ASSERT_TRUE(panel.setProperty("SkinSection", QStringLiteral("BARTITLE")));
    EXPECT_EQ(panel.SkinSection(), QStringLiteral("BARTITLE"));
    ASSERT_TRUE(panel.setProperty("Caption", QStringLiteral("Lütfen Bekleyiniz...")));
    EXPECT_EQ(panel.Caption(), QStringLiteral("Lütfen Bekleyiniz..."));
}

} // namespace
