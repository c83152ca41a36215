#pragma once

#include "CompactJson.h"

#include <QThread>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

class QEventLoop;
class TAnonymousThread;

/// A wait on a task that ended without the task: it ran out of time.
class EOyTaskWaitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A worker thread around a body given as a closure, set up fluently: callbacks before
/// the body, on success, on a failed wait and at the end, a repeat count, waits before
/// and after each run, a name and a JSON object for the task's data.
///
///   TOyTask::Run([](TOyTask &task) { task.Json() = askServer(); })
///       ->OnSuccess([](TOyTask &task) { show(task.Json()); })
///       .StartWait(true, 30000);
///
/// The before, success and end callbacks run in the main thread: the worker hands them
/// over as queued calls and waits for them, and the main thread serves them from its
/// event loop, also while it waits in StartWait. An exception from the body or from
/// those callbacks ends that run: it is logged and never leaves the worker.
///
/// A task owns itself: it is created through Create or Run and frees itself (a
/// deleteLater in its creating thread) once its thread has ended, unless StartWait is
/// told to free it. A QPointer to it turns null once it is gone. A task that is never
/// started may be deleted by its creator.
class TOyTask : public QThread
{
    Q_OBJECT
public:
    using TaskProc = std::function<void(TOyTask &)>;
    using ExceptionProc = std::function<void(TOyTask &, const std::exception &)>;

    /// StartWait's time-out that means no limit.
    static constexpr quint32 kNoTimeout = 0xFFFFFFFFu;
    /// The unit of Wait: a wait of 1 is 10 seconds.
    static constexpr int kWaitUnitMs = 10000;

    /// A new task, not started: one run, no waits, an empty JSON object.
    static TOyTask *Create();
    /// The same with body.
    static TOyTask *Create(TaskProc body);
    /// A new, not started task with body.
    static TOyTask *Run(TaskProc body);
    /// A new, not started thread that runs proc once and frees itself.
    static TAnonymousThread *CreateAnonymousThread(std::function<void()> proc);

    /// Waits for the thread to end; for a task that was never started, or by the task
    /// itself.
    ~TOyTask() override;

    QString Name() const { return objectName(); }
    /// Stores the name; the thread carries it too (debuggers, ps -L).
    TOyTask &SetName(const QString &name);

    /// Stores name in Json(): a date-time (QDateTime or TDateTimeValue) as text
    /// "yyyy-MM-ddTHH:mm:ss", a double as a floating-point number, a 32-bit integer as
    /// an integer, anything else as its text. The member and the whole JSON text go to
    /// the debug channel.
    TOyTask &AddValue(const QString &name, const QVariant &value);

    /// Waits before and after each run, in units of 10 seconds. A termination request
    /// cuts a wait short.
    TOyTask &Wait(quint32 beforeSecond, quint32 afterSecond);
    /// Sets RepeatCount and RepeatOnException.
    TOyTask &SetRepeat(int repeat, bool exceptContinue);

    TOyTask &OnBefore(TaskProc proc);
    TOyTask &OnExec(TaskProc proc);
    TOyTask &OnSuccess(TaskProc proc);
    TOyTask &SetOnTerminate(TaskProc proc);
    /// Called, in the waiting thread, when StartWait fails (time-out); the error then
    /// reaches StartWait's caller.
    TOyTask &OnException(ExceptionProc proc);

    /// Runs left. Set before the start.
    int RepeatCount() const { return m_repeatCount.load(); }
    void SetRepeatCount(int count) { m_repeatCount.store(count); }
    /// Kept for the task's users; the task itself does not read it.
    bool RepeatOnException() const { return m_repeatOnException; }
    void SetRepeatOnException(bool value) { m_repeatOnException = value; }

    /// The task's data. The body and the callbacks take turns with it (each callback
    /// runs while the worker waits), so it needs no lock of its own.
    CompactJson::Json &Json() { return m_json; }
    const CompactJson::Json &Json() const { return m_json; }
    void SetJson(CompactJson::Json json) { m_json = std::move(json); }

    /// Asks the task to end: no further run starts, waits between runs are cut short,
    /// a callback not yet handed to the main thread is skipped, and a StartWait in
    /// progress returns. A body that runs long should look at Terminated(). Thread-safe.
    void Terminate();
    bool Terminated() const { return isInterruptionRequested(); }

    /// Call it from the thread that created the task (normally the main thread).
    /// Starts the task and waits for its end while the calling thread keeps processing
    /// its events in a nested event loop (windows repaint, the task's callbacks run).
    /// timeoutMs: kNoTimeout for no limit. When the time runs out the task is asked to
    /// end, OnException is called and EOyTaskWaitError "Task timed out after <n> ms" is
    /// thrown. A call to Terminate during the wait ends it normally.
    ///
    /// With free the task is freed before StartWait returns, or, when its thread is
    /// still running (time-out, Terminate), as soon as that thread ends: the wait never
    /// blocks on a stuck body. Then the answer is null. Without free the answer is this
    /// task, which frees itself once its thread has ended and control is back in the
    /// event loop. A task whose waiter has left runs no further callbacks.
    TOyTask *StartWait(bool free = true, quint32 timeoutMs = kNoTimeout);

signals:
    /// Emitted, from the worker, when the task has ended (after the end callback).
    void TerminatedEventSet();
    /// Emitted by Terminate.
    void TerminateRequested();

protected:
    void run() override;
    /// The runs: RepeatCount times body and callbacks, with the waits.
    virtual void Execute();
    /// The end: the end callback in the main thread, then TerminatedEventSet.
    virtual void DoTerminate();

private:
    struct MainThreadCall;

    TOyTask();

    /// Runs proc with this task in the main thread and waits for it there; an exception
    /// it throws is thrown here again. Skipped when the waiter has left the task, and,
    /// unless evenWhenTerminated, when the task has been asked to end.
    void Synchronize(const TaskProc &proc, bool evenWhenTerminated);
    /// Sleeps units × 10 s unless a termination request comes first.
    void SleepUnits(quint32 units);
    /// The waiter leaves a task whose thread still runs: the task frees itself at its end.
    void Abandon();
    void OnThreadFinished();

    CompactJson::Json m_json = CompactJson::Json::object();
    quint32 m_beforeWait = 0;
    quint32 m_afterWait = 0;
    bool m_repeatOnException = false;
    std::atomic<int> m_repeatCount{1};
    TaskProc m_onBefore;
    TaskProc m_onTerminate;
    ExceptionProc m_onException;
    TaskProc m_onSuccess;
    TaskProc m_execute;

    // Set when the end callback has run; watched by StartWait.
    std::atomic<bool> m_terminatedEvent{false};
    // Main-thread only: whether the task deletes itself when its thread has finished.
    bool m_freeOnTerminate = true;

    // Guards m_abandoned and m_pendingCall, and wakes SleepUnits on Terminate.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_abandoned = false;
    std::shared_ptr<MainThreadCall> m_pendingCall;
};
