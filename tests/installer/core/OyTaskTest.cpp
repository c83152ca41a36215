/*
 * Tests TOyTask, built by Run around a body that runs in a worker thread. The before, success and
 * terminate callbacks run in the main thread. StartWait starts the task and keeps the main thread
 * processing events until the task ends or the time limit runs out. On timeout it asks the task to
 * end, passes the error to the exception callback, and throws EOyTaskWaitError. A started task
 * frees itself, and QPointer is used to see it go. The last test covers AddValue's conversion of
 * values to JSON.
 */
#include "OyTask.h"

#include "HelperOyEventWait.h"
#include "OyVariant.h"

#include "AppTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace {

using testsupport::Event;

// What the callbacks saw: their order and whether each ran in the main thread.
class Journal
{
public:
    // Locked, because the body notes from the worker while the callbacks note from the main
    // thread.
    void Note(const QString &what)
    {
        std::lock_guard lock(m_mutex);
        const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        m_entries << what + (main ? QStringLiteral("@main") : QStringLiteral("@worker"));
    }
    QStringList Entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

// Runs the event loop until the task has freed itself.
bool WaitUntilFreed(const QPointer<TOyTask> &task)
{
    return helperoy::WaitWithEvents(20000, [&task] {
        // Deletions posted with deleteLater are sent on every check, so a task that has freed
        // itself makes the pointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return task.isNull();
    });
}

class OyTaskTest : public testing::Test
{
protected:
    // Journal reads the thread of QCoreApplication::instance(), so every test sets up the
    // application first.
    void SetUp() override { testsupport::Application(); }
};

struct RepeatCase
{
    const char *what;
    int repeat;
    QStringList expected;
};

// gtest then prints a case by its description.
void PrintTo(const RepeatCase &c, std::ostream *out)
{
    *out << c.what;
}

class OyTaskRepeatTest : public OyTaskTest, public testing::WithParamInterface<RepeatCase>
{
};

TEST_P(OyTaskRepeatTest, CallbacksRunInOrderInTheirThreads)
{
    Journal journal;
    TOyTask *task = TOyTask::Run([&journal](TOyTask &) { journal.Note(QStringLiteral("body")); });
    // With a repeat of n, each run is before in the main thread, the body in the worker and
    // success in the main thread. The end callback follows all runs once, and it is all that
    // remains for a repeat of 0.
    task->SetRepeat(GetParam().repeat, false)
        .OnBefore([&journal](TOyTask &) { journal.Note(QStringLiteral("before")); })
        .OnSuccess([&journal](TOyTask &) { journal.Note(QStringLiteral("success")); })
        .SetOnTerminate([&journal](TOyTask &) { journal.Note(QStringLiteral("end")); })
        .OnException([&journal](TOyTask &, const std::exception &) { journal.Note(QStringLiteral("exception")); });
    // With the first argument true, StartWait answers nullptr.
    EXPECT_EQ(task->StartWait(true, 20000), nullptr);
    EXPECT_EQ(journal.Entries(), GetParam().expected);
}

const QStringList kOneRun = {QStringLiteral("before@main"), QStringLiteral("body@worker"),
                             QStringLiteral("success@main")};

INSTANTIATE_TEST_SUITE_P(Repeats, OyTaskRepeatTest,
                         testing::Values(RepeatCase{"none: only the end callback", 0, {QStringLiteral("end@main")}},
                                         RepeatCase{"one run", 1, kOneRun + QStringList{QStringLiteral("end@main")}},
                                         RepeatCase{"three runs", 3,
                                                    kOneRun + kOneRun + kOneRun
                                                        + QStringList{QStringLiteral("end@main")}}),
                         [](const testing::TestParamInfo<RepeatCase> &info) {
                             // The instances are named Repeat0, Repeat1 and Repeat3.
                             return "Repeat" + std::to_string(info.param.repeat);
                         });

TEST_F(OyTaskTest, AFailingStepEndsOnlyItsRunAndStaysInTheWorker)
{
    // Run 1: the before callback throws (no body, no success). Run 2: the body throws
    // (no success). Run 3: the success callback throws. Run 4 goes through.
    Journal journal;
    // Atomic, because the before callback increments it in the main thread while the body reads it
    // in the worker.
    std::atomic<int> run{0};
    TOyTask *task = TOyTask::Run([&](TOyTask &) {
        journal.Note(QStringLiteral("body%1").arg(run.load()));
        if (run == 2)
            throw std::runtime_error("body failed");
    });
    task->SetRepeat(4, false)
        .OnBefore([&](TOyTask &) {
            ++run;
            if (run == 1)
                throw std::runtime_error("before failed");
        })
        .OnSuccess([&](TOyTask &) {
            journal.Note(QStringLiteral("success%1").arg(run.load()));
            if (run == 3)
                throw 42; // not even a std::exception
        })
        .OnException([&journal](TOyTask &, const std::exception &) { journal.Note(QStringLiteral("exception")); });
    // None of these failures escapes StartWait, not even the int. The journal shows no exception
    // entry and no skipped run.
    EXPECT_NO_THROW(task->StartWait(true, 20000));
    EXPECT_EQ(journal.Entries(),
              (QStringList{QStringLiteral("body2@worker"), QStringLiteral("body3@worker"),
                           QStringLiteral("success3@main"), QStringLiteral("body4@worker"),
                           QStringLiteral("success4@main")}));
}

TEST_F(OyTaskTest, TheMainThreadKeepsProcessingEventsWhileItWaits)
{
    // The body can only finish when a timer of the main thread has fired.
    Event timerFired;
    QTimer::singleShot(10, [&timerFired] { timerFired.Set(); });
    bool bodySawTimer = false;
    // The body blocks until a timer of the main thread fires. It passes only if StartWait keeps
    // processing events.
    TOyTask::Run([&](TOyTask &) { bodySawTimer = timerFired.WaitFor(); })->StartWait(true, 20000);
    EXPECT_TRUE(bodySawTimer);
}

TEST_F(OyTaskTest, TimeOutAsksTheTaskToEndAndReachesTheCallerAfterTheExceptionCallback)
{
    Event bodyStarted;
    Event bodySawTermination;
    std::atomic<bool> successRan{false};
    QString seenByCallback;
    TOyTask *task = TOyTask::Run([&](TOyTask &self) {
        bodyStarted.Set();
        if (testsupport::WaitUntil([&self] { return self.Terminated(); }))
            bodySawTermination.Set();
    });
    task->OnSuccess([&](TOyTask &) { successRan = true; })
        .OnException([&](TOyTask &, const std::exception &error) { seenByCallback = QString::fromUtf8(error.what()); });
    const QPointer<TOyTask> watched(task);
    // The body has started before the limit runs out (it is not the thread start
    // that is timed).
    QTimer::singleShot(0, [&] { EXPECT_TRUE(bodyStarted.WaitFor()); });
    try {
        task->StartWait(true, 50);
        ADD_FAILURE() << "StartWait did not time out";
    } catch (const EOyTaskWaitError &error) {
        EXPECT_STREQ(error.what(), "Task timed out after 50 ms");
    }
    // The exception callback saw the same message before StartWait threw.
    EXPECT_EQ(seenByCallback, QStringLiteral("Task timed out after 50 ms"));
    EXPECT_TRUE(bodySawTermination.WaitFor());
    // The waiter has left: the task frees itself once its thread ends, and its
    // success callback, with nobody left to serve it, never runs.
    EXPECT_TRUE(WaitUntilFreed(watched));
    EXPECT_FALSE(successRan);
}

TEST_F(OyTaskTest, ZeroTimeOutFailsAtTheFirstCheck)
{
    // The body runs until it is terminated, so it is still running at the first check.
    TOyTask *task = TOyTask::Run([](TOyTask &self) { testsupport::WaitUntil([&self] { return self.Terminated(); }); });
    const QPointer<TOyTask> watched(task);
    EXPECT_THROW(
        {
            try {
                task->StartWait(true, 0);
            } catch (const EOyTaskWaitError &error) {
                EXPECT_STREQ(error.what(), "Task timed out after 0 ms");
                throw;
            }
        },
        EOyTaskWaitError);
    EXPECT_TRUE(WaitUntilFreed(watched));
}

TEST_F(OyTaskTest, TerminateEndsTheWaitWithoutAnError)
{
    Event bodyStarted;
    std::atomic<bool> successRan{false};
    TOyTask *task = TOyTask::Run([&](TOyTask &self) {
        bodyStarted.Set();
        testsupport::WaitUntil([&self] { return self.Terminated(); });
    });
    task->OnSuccess([&](TOyTask &) { successRan = true; });
    const QPointer<TOyTask> watched(task);
    // A cancel button of the window, pressed while the task runs.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(bodyStarted.WaitFor());
        // Terminate from the main thread ends StartWait without an error, and success never runs.
        watched->Terminate();
    });
    EXPECT_NO_THROW(task->StartWait(true, 20000));
    EXPECT_TRUE(WaitUntilFreed(watched));
    EXPECT_FALSE(successRan);
}

TEST_F(OyTaskTest, WaitsAreInUnitsOfTenSecondsAndTerminationCutsThemShort)
{
    // Wait(1, 0): the body would start 10 seconds late; the 300 ms limit runs out first,
    // the termination cuts the wait short, and the body never runs.
    std::atomic<bool> bodyRan{false};
    TOyTask *task = TOyTask::Run([&bodyRan](TOyTask &) { bodyRan = true; });
    task->Wait(1, 0);
    const QPointer<TOyTask> watched(task);
    EXPECT_THROW(task->StartWait(true, 300), EOyTaskWaitError);
    EXPECT_TRUE(WaitUntilFreed(watched));
    EXPECT_FALSE(bodyRan);
}

TEST_F(OyTaskTest, WithoutFreeTheTaskIsAnsweredAndFreesItselfLater)
{
    TOyTask *task = TOyTask::Run([](TOyTask &self) { self.Json()["answer"] = 42; });
    task->SetName(QStringLiteral("keeper"));
    // With Free false, StartWait answers the task itself. It stays alive long enough for its name
    // and JSON to be read.
    TOyTask *answer = task->StartWait(false, 20000);
    ASSERT_EQ(answer, task);
    EXPECT_EQ(answer->Name(), QStringLiteral("keeper"));
    EXPECT_EQ(answer->Json()["answer"], 42);
    EXPECT_TRUE(WaitUntilFreed(QPointer<TOyTask>(answer)));
}

TEST_F(OyTaskTest, AStartedTaskFreesItself)
{
    Event ended;
    TOyTask *task = TOyTask::Run([](TOyTask &) {});
    task->SetOnTerminate([&ended](TOyTask &) { ended.Set(); });
    const QPointer<TOyTask> watched(task);
    // start() without StartWait: the terminate callback still runs, and the task frees itself.
    task->start();
    EXPECT_TRUE(WaitUntilFreed(watched));
    EXPECT_TRUE(ended.IsSet());
}

struct ValueCase
{
    const char *what;
    QVariant value;
    CompactJson::Json expected;
};

TEST_F(OyTaskTest, AddValueStoresEachKindAsItsJsonForm)
{
    const QDateTime when(QDate(2026, 2, 1), QTime(13, 5, 9));
    // A QDateTime and a TDateTimeValue of the same moment give the same text without a zone.
    // Numbers stay numbers and text stays text.
    const ValueCase cases[] = {
        {"date-time", when, "2026-02-01T13:05:09"},
        {"date-time as day serial", QVariant::fromValue(TDateTimeValue::FromDateTime(when)), "2026-02-01T13:05:09"},
        {"double", 2.5, 2.5},
        {"32-bit integer", 7, 7},
        {"text", QStringLiteral("Ağ"), "Ağ"},
    };
    TOyTask *task = TOyTask::Create();
    for (const ValueCase &c : cases) {
        task->AddValue(QString::fromLatin1(c.what), c.value);
        EXPECT_EQ(task->Json()[c.what], c.expected) << c.what;
        // The JSON type is compared as well as the value.
        EXPECT_EQ(task->Json()[c.what].type(), c.expected.type()) << c.what;
    }
    EXPECT_EQ(task->Json().size(), std::size(cases));
    delete task; // never started: its creator frees it
}

} // namespace
