/*
 * Tests the abort mechanism: platform::Abort leaves the operation in progress at once, CatchAbort
 * reports whether its callable ran to the end, and the application object built by App drops an
 * abort raised in a queued call or timer while the event loop keeps serving the rest. Other
 * exceptions still pass through CatchAbort and through direct event delivery.
 */
#include "Abort.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's application object for this test executable: the one that drops the
// silent abort at the event boundary.
platform::AbortCatchingApplication &App()
{
    // Built on the first call and kept for the rest of the process, so every test here shares the
    // one application object Qt allows.
    static auto *app = [] {
        // The offscreen platform lets the tests run without a display unless the environment
        // already names a platform.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because the application object keeps using them for its whole
        // life.
        static int argc = 1;
        static char name[] = "test";
        static char *argv[] = {name, nullptr};
        return new platform::AbortCatchingApplication(argc, argv);
    }();
    return *app;
}

TEST(Abort, CatchAbortTellsAnAbandonedOperation)
{
    bool after = false;
    // The abort leaves the callable before after is set and makes CatchAbort return false; a
    // callable that returns gives true; any other exception propagates.
    EXPECT_FALSE(platform::CatchAbort([&] {
        platform::Abort();
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(platform::CatchAbort([] {}));
    EXPECT_THROW(platform::CatchAbort([] { throw std::runtime_error("a real failure"); }), std::runtime_error);
}

TEST(Abort, EventLoopDropsTheAbortAndGoesOn)
{
    App();
    QObject receiver;
    int ranBefore = 0;
    bool ranAfter = false;
    // Four events are posted in order: a count, a queued abort, a zero timer that aborts, and the
    // flag; the flag being set shows both aborts were dropped.
    QMetaObject::invokeMethod(&receiver, [&] { ++ranBefore; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&receiver, [] { platform::Abort(); }, Qt::QueuedConnection);
    QTimer::singleShot(0, &receiver, [] { platform::Abort(); });
    QMetaObject::invokeMethod(&receiver, [&] { ranAfter = true; }, Qt::QueuedConnection);
    const QDeadlineTimer deadline(10000);
    while (!ranAfter && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(ranBefore, 1);
    EXPECT_TRUE(ranAfter) << "the operations after an abort still run";
}

TEST(Abort, OtherExceptionsAreNotSwallowed)
{
    App();
    QObject receiver;
    QEvent event(QEvent::User);
    class Throwing : public QObject
    {
    public:
        // sendEvent delivers directly, so the logic_error must come out of it.
        bool event(QEvent *) override { throw std::logic_error("bug"); }
    } throwing;
    EXPECT_THROW(QCoreApplication::sendEvent(&throwing, &event), std::logic_error);
}

} // namespace
