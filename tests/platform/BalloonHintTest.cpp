/*
 * Tests BalloonHint: ActivateHint shows a header and text in a hint window below its anchor
 * control and hides it once its time is up. A new call replaces the current hint and takes its
 * anchor, header and icon; a click on the window hides it; a null anchor shows nothing.
 */
#include "BalloonHint.h"

#include "AppTestSupport.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BalloonHint, ShowsAtItsControlAndHidesAfterItsTime)
{
    testsupport::Application();
    QWidget form;
    form.resize(300, 200);
    auto *edit = new QLineEdit(&form);
    edit->setGeometry(10, 10, 120, 24);
    form.show();
    platform::BalloonHint hint;
    // 30 is the hint's time; the loop below waits at most 10 s for the hint to go.
    hint.ActivateHint(edit, QStringLiteral("Bilgi"), QStringLiteral("Tutar girilmeli."),
                      platform::BalloonHint::Information, 30);
    ASSERT_TRUE(hint.Active());
    EXPECT_EQ(hint.Anchor(), edit);
    QStringList texts;
    // Header and text are looked for among the window's labels, wherever they sit.
    for (QLabel *label : hint.HintWindow()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Bilgi")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Tutar girilmeli.")));
    // The global position of the edit's bottom-left corner; the hint's top must not lie above it.
    const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
    EXPECT_GE(hint.HintWindow()->y(), below.y()) << "below its control";

    const QDeadlineTimer deadline(10000);
    while (hint.Active() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(hint.Active()) << "gone after its time";
}

TEST(BalloonHint, NewHintReplacesTheOldAndAClickHidesIt)
{
    testsupport::Application();
    QWidget form;
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    form.show();
    platform::BalloonHint hint;
    // With time 0 the second hint is still active when checked below.
    hint.ActivateHint(first, QStringLiteral("A"), QStringLiteral("a"), platform::BalloonHint::Warning, 0);
    hint.ActivateHint(second, QStringLiteral("B"), QStringLiteral("b"), platform::BalloonHint::Error, 0);
    EXPECT_EQ(hint.Anchor(), second);
    EXPECT_EQ(hint.Header(), QStringLiteral("B"));
    EXPECT_EQ(hint.CurrentIcon(), platform::BalloonHint::Error);
    // Deleting the earlier anchor must leave the hint now anchored to second alone.
    delete first;
    EXPECT_TRUE(hint.Active()) << "the earlier control's end does not touch the current hint";
    QTest::mouseClick(hint.HintWindow(), Qt::LeftButton);
    EXPECT_FALSE(hint.Active());
    // A null anchor gives no hint, so Active stays false.
    hint.ActivateHint(nullptr, QStringLiteral("C"), QStringLiteral("c"), platform::BalloonHint::NoIcon, 0);
    EXPECT_FALSE(hint.Active()) << "no control, no hint";
}

} // namespace
