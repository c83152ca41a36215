/*
 * Tests that a TAnonymousThread made from a lambda starts idle, runs the lambda once on a thread
 * other than the caller's, deletes itself when done, and reports an exception escaping the lambda
 * as one logged warning. For each case a WarningRecorder puts a process-wide Qt message handler in
 * place. Warnings logged on the worker are gathered under a mutex and read on the main thread once
 * the thread object is gone.
 */
#include "HelperOyThread.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

// Collects the warnings logged while it lives, from any thread.
class WarningRecorder
{
public:
    // The handler goes in before s_current is set, and a warning in between is dropped by the null
    // check in handle. The previous handler is kept for the destructor to restore.
    WarningRecorder() : m_previous(qInstallMessageHandler(&WarningRecorder::handle)) { s_current = this; }
    ~WarningRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }

private:
    // Only warnings are kept. Other message types, and messages logged while no recorder is alive,
    // are swallowed and not passed to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtWarningMsg || !s_current)
            return;
        QMutexLocker lock(&s_current->m_mutex);
        s_current->m_warnings.append(message);
    }

    static inline WarningRecorder *s_current = nullptr;
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

TEST(TAnonymousThreadTest, RunsItsBodyOnceOnItsOwnThreadAndFreesItself)
{
    testsupport::Application();
    struct Case
    {
        const char *what;
        std::function<void()> afterCount;  // what the body does after counting its run
        const char *warningPart;           // nullptr: no warning
    };
    const Case cases[] = {
        {"a body that returns", [] {}, nullptr},
        {"a body that throws a standard exception", [] { throw std::runtime_error("indirme bozuldu"); },
         "indirme bozuldu"},
        {"a body that throws something else", [] { throw 42; }, "exception"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh recorder, so a warning from one case cannot count toward the
        // next.
        WarningRecorder recorder;
        std::atomic<int> runs{0};
        std::atomic<bool> onOtherThread{false};
        const Qt::HANDLE mainThread = QThread::currentThreadId();
        TAnonymousThread *thread = TAnonymousThread::Create([&] {
            ++runs;
            onOtherThread = QThread::currentThreadId() != mainThread;
            c.afterCount();
        });
        // The QPointer turns null when the object is deleted, so the test sees self-deletion
        // without touching a dangling pointer.
        QPointer<TAnonymousThread> watch(thread);
        bool destroyed = false;
        QObject::connect(thread, &QObject::destroyed, [&destroyed] { destroyed = true; });
        EXPECT_FALSE(thread->isRunning()) << "created not running";
        EXPECT_EQ(runs, 0);
        thread->start();
        // qWaitFor processes events while it polls, for up to 10000 ms. The counters and warnings
        // are read only after this, once the thread object has gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 10000)) << "the thread did not free itself";
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(onOtherThread);
        const QStringList warnings = recorder.warnings();
        if (c.warningPart) {
            // The exception is reported exactly once. The standard one carries its what() text,
            // while a thrown int is only checked for the word exception.
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings.first().contains(QLatin1String(c.warningPart))) << warnings.first().toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty());
        }
    }
}

} // namespace
