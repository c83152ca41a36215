/*
 * Exercises three drawing helpers on real widgets. LockDrawing must switch updates off and on for
 * a shown window and its children. CenterControl must put a control in the middle of its form and
 * take it out of the form's layout. CenterOnScreen must place a window in the middle of the
 * primary screen's available area. Each test creates the application object first, because widgets
 * need one.
 */
#include "HelperOyDrawing.h"

#include "AppTestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(HelperOyDrawing, LockDrawingStopsAndRestartsPainting)
{
    testsupport::Application();
    LockDrawing(nullptr, true);  // nothing to do, nothing fails

    QWidget unshown;
    LockDrawing(&unshown, true);
    EXPECT_TRUE(unshown.updatesEnabled()) << "a control without a window yet is left alone";

    QWidget window;
    auto *child = new QLabel(QStringLiteral("x"), &window);
    window.show();
    // The window must be exposed before locking, since LockDrawing leaves a widget without a
    // window alone, as the unshown case shows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LockDrawing(&window, true);
    EXPECT_FALSE(window.updatesEnabled());
    EXPECT_FALSE(child->updatesEnabled()) << "children stop with their parent";
    LockDrawing(&window, false);
    EXPECT_TRUE(window.updatesEnabled());
    EXPECT_TRUE(child->updatesEnabled());
}

TEST(HelperOyDrawing, CenterControlPlacesTheControlInTheMiddle)
{
    testsupport::Application();
    struct Case
    {
        QSize form;
        QSize control;
        QPoint expected;
    };
    // First row traced: (739 - 321) / 2 = 209 and (621 - 246) / 2 = 187 in integer division. A
    // control larger than the form gets a negative offset, as in (100 - 120) / 2 = -10.
    const Case cases[] = {
        {{739, 621}, {321, 246}, {209, 187}},  // halves rounded toward zero
        {{100, 100}, {20, 20}, {40, 40}},
        {{100, 100}, {101, 101}, {0, 0}},      // (-1) / 2 is 0 toward zero
        {{100, 100}, {120, 130}, {-10, -15}},
    };
    for (const Case &c : cases) {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *control = new QLabel(&form);
        layout->addWidget(control);
        form.resize(c.form);
        control->resize(c.control);
        CenterControl(control, &form);
        EXPECT_EQ(control->pos(), c.expected) << c.form.width() << "x" << c.form.height();
        // indexOf answering -1 shows the control was removed from the layout.
        EXPECT_EQ(layout->indexOf(control), -1) << "no layout moves it again";
    }
}

TEST(HelperOyDrawing, CenterOnScreen)
{
    testsupport::Application();
    QWidget window;
    window.resize(300, 200);
    CenterOnScreen(&window);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The frame rectangle, decorations included, is what gets centred, using the same truncating
    // division as CenterControl.
    EXPECT_EQ(frame.x(), area.x() + (area.width() - frame.width()) / 2);
    EXPECT_EQ(frame.y(), area.y() + (area.height() - frame.height()) / 2);
}

} // namespace
