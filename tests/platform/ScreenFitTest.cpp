/*
 * Checks the functions that keep windows on the primary screen's work area. FrameMargins estimates
 * the frame a window will get, AvailableClientSize is the client room left inside the work area,
 * and FitToScreen moves a window and shrinks it if needed so that it and its frame lie inside the
 * area. Table rows place windows of different sizes and positions, resolved against the real work
 * area, so the cases hold on any screen. One further test switches on fitting for every window
 * that shows and removes it afterwards.
 */
#include "ScreenFit.h"

#include "AppTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct FitCase
{
    const char *what;
    // For example, a height of -1 on a work area 900 high resolves to 899 through Resolved.
    QSize size; // a negative extent counts from the work area's size
    QPoint at;  // likewise from its far edges
    bool fixed;
};

// Non-negative values stay as they are; a negative one is taken from the end, so Resolved(-100,
// 1280) is 1180.
int Resolved(int value, int whole)
{
    return value >= 0 ? value : whole + value;
}

class ScreenFit : public ::testing::TestWithParam<FitCase>
{
protected:
    // Ensures a GUI application exists before any widget is made; the screens come from it.
    void SetUp() override { testsupport::Application(); }
};

// Every window ends inside the work area with its frame; one that fitted keeps its size.
TEST_P(ScreenFit, WindowAndFrameInsideTheWorkArea)
{
    const FitCase &c = GetParam();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The size the row asks for, before any fitting; the size checks below compare against it.
    const QSize wanted(Resolved(c.size.width(), area.width()), Resolved(c.size.height(), area.height()));
    if (c.fixed)
        window.setFixedSize(wanted);
    else
        window.resize(wanted);
    // A row with at {-100, -50} puts a 300 by 200 window 100 from the right edge and 50 from the
    // bottom, so it hangs 200 and 150 pixels over.
    window.move(area.x() + Resolved(c.at.x(), area.width()), area.y() + Resolved(c.at.y(), area.height()));
    // Taken before fitting, so the containment check uses the frame the fit itself allowed for.
    const QMargins frame = platform::FrameMargins(&window);
    platform::FitToScreen(&window);

    const QRect outer = window.geometry().marginsAdded(frame);
    EXPECT_TRUE(area.contains(outer)) << c.what << ": " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                      << outer.height() << " in " << area.width() << "x" << area.height();
    const QSize room = platform::AvailableClientSize(&window);
    // A window that already fits keeps the size it asked for; a bigger one, fixed or not, is cut
    // down to the client room.
    EXPECT_EQ(window.size(), wanted.boundedTo(room)) << c.what;
    // Fitting must not turn a resizable window into a fixed one or the other way round.
    EXPECT_EQ(window.minimumSize() == window.maximumSize(), c.fixed) << c.what << ": a fixed window stays fixed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFit,
    ::testing::Values(FitCase{"a small window stays as it is", {300, 200}, {40, 40}, false},
                      FitCase{"a fixed window taller than the screen", {300, 5000}, {0, 0}, true},
                      FitCase{"a fixed window as tall as the work area, frame left out", {300, -1}, {0, 0}, true},
                      FitCase{"a resizable window wider and taller than the screen", {5000, 5000}, {0, 0}, false},
                      FitCase{"a window hanging over the bottom right corner", {300, 200}, {-100, -50}, false},
                      FitCase{"a window above and left of the area", {300, 200}, {-5000, -5000}, true}));

TEST(ScreenFitFrame, AWindowWithoutFrameYetAllowsForATitleBar)
{
    testsupport::Application();
    QWidget window;
    const QMargins frame = platform::FrameMargins(&window);
    // The window has never been shown, so the margins are an estimate; the top must be the larger
    // one to make room for a title bar.
    EXPECT_GT(frame.top(), frame.bottom()) << "a title bar above the borders";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(platform::AvailableClientSize(&window), area.marginsRemoved(frame).size());
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    // A frameless window needs no margins, so it may fill the whole work area.
    EXPECT_EQ(platform::FrameMargins(&frameless), QMargins());
    EXPECT_EQ(platform::AvailableClientSize(&frameless), area.size());
}

} // namespace

namespace {

// Once switched on, every window that shows is fitted, a dialog too; a pop-up places
// itself.
TEST(ScreenFitEveryWindow, FitsWhatShows)
{
    testsupport::Application();
    // Called twice to show that switching on again adds no second fitter.
    platform::FitEveryWindowToScreen();
    platform::FitEveryWindowToScreen();
    // Only the application's direct children are searched, by the object name the fitter has.
    const QList<QObject *> fitters =
        qApp->findChildren<QObject *>(QStringLiteral("WindowFitter"), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(fitters.size(), 1) << "switched on once";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Larger than the work area in both directions, so fitting must shrink anything it touches.
    const QSize huge = area.size() + QSize(400, 400);

    QWidget window;
    window.resize(huge);
    window.move(area.topLeft());
    window.show();
    EXPECT_TRUE(area.contains(window.geometry().marginsAdded(platform::FrameMargins(&window))));

    // A dialog with a fixed size and a place above and left of the area is fitted too.
    QWidget dialog(&window, Qt::Dialog);
    dialog.setFixedSize(huge);
    dialog.move(area.topLeft() - QPoint(50, 50));
    dialog.show();
    EXPECT_TRUE(area.contains(dialog.geometry().marginsAdded(platform::FrameMargins(&dialog))));

    QWidget popup(nullptr, Qt::Popup);
    popup.resize(huge);
    popup.show();
    // Pop-ups position themselves, so the fitter keeps its hands off and the size is unchanged.
    EXPECT_EQ(popup.size(), huge) << "a pop-up is left as it is";
    popup.close();
    // The other tests of this program see windows as they are.
    delete fitters.first();
}

} // namespace
