/*
 * Tests TsBitBtnOY, a button whose clicks pass a time gate. Per the cases, a click counts only
 * when at least 500 ms have passed since the last accepted click, measured on an injected 32-bit
 * tick source with wrap-around arithmetic. The parameterized suite feeds clock values to mouse
 * clicks and counts both the OnClick handler and the ClickAccepted signal. The other tests check
 * four things: the space key and an invoked Click take the same gate; a modal result closes the
 * owning dialog; an action drives text, tooltip and enabled state but not the glyph; and the
 * system tick count advances.
 */
#include "OYAlphaControl.h"

#include "ControlsTestSupport.h"
#include "ImageList.h"

#include <QAction>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {

// One scenario: the tick value set before each mouse click, and how many of those clicks should
// get through.
struct ClickCase
{
    const char *what;
    std::vector<quint32> ticks; // the clock at each click
    // Expected count of OnClick calls, which must also equal the count of ClickAccepted emissions.
    int accepted;
};

// Names the case in the test's output.
void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << c.what;
}

// Traces: 100000 is accepted and 100499 is only 499 ms later, so it is refused; 100500 is 500 ms
// after the last accepted click and passes. The burst accepts 100000, 100600 and 101100. In the
// two wrap cases, 0xFFFFFF00 to 0x100 is 512 ms in unsigned 32-bit arithmetic, and to 0xF0 it is
// 496 ms.
const ClickCase kClickCases[] = {
    {"two clicks 300 ms apart run once", {100000, 100300}, 1},
    {"two clicks 500 ms apart run twice", {100000, 100500}, 2},
    {"a refused click does not restart the wait", {100000, 100499, 100500}, 2},
    {"a burst runs once per half second", {100000, 100100, 100200, 100600, 100700, 101100}, 3},
    {"across the counter's wrap, 512 ms apart", {0xFFFFFF00u, 0x00000100u}, 2},
    {"across the counter's wrap, 496 ms apart", {0xFFFFFF00u, 0x000000F0u}, 1},
};

class TsBitBtnOYClickTest : public ::testing::TestWithParam<ClickCase>
{
protected:
    // Widgets need the application object, so it is made before any button.
    void SetUp() override { testsupport::Application(); }
};

TEST_P(TsBitBtnOYClickTest, IgnoresQuickRepeats)
{
    const ClickCase &c = GetParam();
    TsBitBtnOY button(QStringLiteral("Kaydet"));
    quint32 now = 0;
    // The lambda captures now by reference, so each click reads the tick written just before it.
    button.SetTickSource([&now] { return now; });
    int clicks = 0;
    button.SetOnClick([&](QObject *sender) {
        EXPECT_EQ(sender, &button);
        ++clicks;
    });
    int acceptedSignals = 0;
    QObject::connect(&button, &TsBitBtnOY::ClickAccepted, [&acceptedSignals] { ++acceptedSignals; });
    button.show();
    for (const quint32 tick : c.ticks) {
        now = tick;
        QTest::mouseClick(&button, Qt::LeftButton);
    }
    EXPECT_EQ(clicks, c.accepted) << c.what;
    EXPECT_EQ(acceptedSignals, c.accepted) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TsBitBtnOYClickTest, ::testing::ValuesIn(kClickCases));

class TsBitBtnOYTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::Application(); }
};

// The clock starts at 50000. Click() is accepted; the space key at 50100 and the invoked slot at
// 50200 are refused. The space key at 50600 is 600 ms after the last accepted click and passes.
TEST_F(TsBitBtnOYTest, EveryWayOfClickingPassesTheGate)
{
    TsBitBtnOY button(QStringLiteral("Tamam"));
    quint32 now = 50000;
    button.SetTickSource([&now] { return now; });
    int clicks = 0;
    button.SetOnClick([&](QObject *) { ++clicks; });
    EXPECT_EQ(button.LatestClickTime, 0u);
    button.Click();
    EXPECT_EQ(button.LatestClickTime, 50000u);
    now += 100;
    QTest::keyClick(&button, Qt::Key_Space);
    now += 100;
    // Invoked by name through the meta-object system, so Click must be an invokable slot that
    // still goes through the gate.
    QMetaObject::invokeMethod(&button, "Click");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.LatestClickTime, 50000u) << "only accepted clicks are remembered";
    now += 400;
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button.LatestClickTime, 50600u);
}

// Only the button given a modal result closes the dialog, and the dialog's result becomes that
// value.
TEST_F(TsBitBtnOYTest, ModalResultClosesTheDialog)
{
    QDialog dialog;
    auto *ok = new TsBitBtnOY(QStringLiteral("Tamam"), &dialog);
    ok->SetModalResult(QDialog::Accepted);
    auto *apply = new TsBitBtnOY(QStringLiteral("Uygula"), &dialog);
    dialog.show();
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "a button without a modal result leaves the dialog open";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Image index 0 is red and the action's icon is blue. A red centre pixel therefore shows that the
// button keeps its image-list glyph, while it still follows the action's text, tooltip and enabled
// state.
TEST_F(TsBitBtnOYTest, ActionLeavesTheGlyphAlone)
{
    TImageList images(16, 16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);

    TsBitBtnOY button;
    button.SetImages(&images);
    button.SetImageIndex(0);
    QAction action(QIcon(blue), QStringLiteral("Kaydet"));
    action.setToolTip(QStringLiteral("Kaydı kaydet"));
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&triggered] { ++triggered; });
    button.SetAction(&action);
    EXPECT_EQ(button.text(), QStringLiteral("Kaydet"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Kaydı kaydet"));
    EXPECT_EQ(button.icon().pixmap(16, 16).toImage().pixel(8, 8), QColor(Qt::red).rgb());

    action.setText(QStringLiteral("Sil"));
    action.setEnabled(false);
    EXPECT_EQ(button.text(), QStringLiteral("Sil"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.icon().pixmap(16, 16).toImage().pixel(8, 8), QColor(Qt::red).rgb());

    action.setEnabled(true);
    // Once the action is enabled again, a click on the button triggers it exactly once.
    button.Click();
    EXPECT_EQ(triggered, 1);
}

TEST_F(TsBitBtnOYTest, SystemClockIsMonotonic)
{
    const quint32 first = TsBitBtnOY::SystemTickCount();
    const quint32 second = TsBitBtnOY::SystemTickCount();
    // The difference is taken in quint32. A wrap between the two reads still gives a small value,
    // while a step backwards gives a huge one and fails.
    EXPECT_LT(quint32(second - first), 1000u);
}

} // namespace
