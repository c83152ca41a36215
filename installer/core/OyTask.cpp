/*
 * Runs a body on its own QThread, repeated a set number of times and with optional pauses before
 * and after each run. The before, success and end callbacks are handed to the main thread.
 * Synchronize queues each callback and blocks the worker on a shared MainThreadCall until the
 * callback has run there or been cancelled. StartWait starts the thread, then either runs a local
 * event loop or blocks until the task ends, times out or is asked to end. A task still running
 * after that is abandoned: its pending callback is cancelled, and the task deletes itself when the
 * thread finishes.
 */
#include "OyTask.h"

#include "HelperOyThread.h"
#include "OyVariant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

/// Ends a run whose waiter has left the task: its callbacks have no one to serve.
struct TaskAbandoned
{
};

QString dateTimeText(const QDateTime &dateTime)
{
    // No zone and no milliseconds, so two times within one second give the same text.
    return dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

/// One callback handed to the main thread. The worker waits until it has run there, or
/// until the waiter of the task cancels it before it started (then it never touches
/// the task, which may be gone by the time the queued call comes up).
struct TOyTask::MainThreadCall
{
    // Guards the three flags; once started is set, the callback is committed to run and can no
    // longer be cancelled.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool cancelled = false;
    // Carries an exception thrown by the callback back to the worker, which rethrows it there.
    std::exception_ptr error;
};

TOyTask *TOyTask::Create()
{
    // Made with no parent; StartWait, or the thread's own end when m_freeOnTerminate is set,
    // decides when it is deleted.
    return new TOyTask();
}

TOyTask *TOyTask::Create(TaskProc body)
{
    TOyTask *task = Create();
    task->OnExec(std::move(body));
    return task;
}

TOyTask *TOyTask::Run(TaskProc body)
{
    // Creates only: the thread starts in StartWait.
    return Create(std::move(body));
}

TAnonymousThread *TOyTask::CreateAnonymousThread(std::function<void()> proc)
{
    return TAnonymousThread::Create(std::move(proc));
}

TOyTask::TOyTask()
{
    // OnThreadFinished deletes the task only when m_freeOnTerminate is set, as it is after
    // Abandon.
    connect(this, &QThread::finished, this, &TOyTask::OnThreadFinished);
}

TOyTask::~TOyTask()
{
    // finished() comes just before the thread's very end; QThread must not be destroyed
    // while it still runs.
    wait();
}

TOyTask &TOyTask::SetName(const QString &name)
{
    setObjectName(name);
    return *this;
}

TOyTask &TOyTask::AddValue(const QString &name, const QVariant &value)
{
    const std::string key = name.toStdString();
    const int type = value.metaType().id();
    // Dates become text, doubles and ints stay numbers, and anything else is stored as its string
    // form, so a bool becomes "true"; a repeated name overwrites the earlier entry.
    if (type == QMetaType::QDateTime)
        m_json[key] = dateTimeText(value.toDateTime()).toStdString();
    else if (type == qMetaTypeId<TDateTimeValue>())
        m_json[key] = dateTimeText(value.value<TDateTimeValue>().ToDateTime()).toStdString();
    else if (type == QMetaType::Double)
        m_json[key] = value.toDouble();
    else if (type == QMetaType::Int)
        m_json[key] = value.toInt();
    else
        m_json[key] = value.toString().toStdString();
    qDebug().noquote() << "SetValue:" << name << "=" << value.toString()
                       << ", JSON:" << QString::fromStdString(CompactJson::Write(m_json));
    return *this;
}

TOyTask &TOyTask::Wait(quint32 beforeSecond, quint32 afterSecond)
{
    // Both counts are in units of kWaitUnitMs, turned into milliseconds by SleepUnits.
    m_beforeWait = beforeSecond;
    m_afterWait = afterSecond;
    return *this;
}

TOyTask &TOyTask::SetRepeat(int repeat, bool exceptContinue)
{
    SetRepeatCount(repeat);
    SetRepeatOnException(exceptContinue);
    return *this;
}

TOyTask &TOyTask::OnBefore(TaskProc proc)
{
    m_onBefore = std::move(proc);
    return *this;
}

TOyTask &TOyTask::OnExec(TaskProc proc)
{
    m_execute = std::move(proc);
    return *this;
}

TOyTask &TOyTask::OnSuccess(TaskProc proc)
{
    m_onSuccess = std::move(proc);
    return *this;
}

TOyTask &TOyTask::SetOnTerminate(TaskProc proc)
{
    m_onTerminate = std::move(proc);
    return *this;
}

TOyTask &TOyTask::OnException(ExceptionProc proc)
{
    m_onException = std::move(proc);
    return *this;
}

void TOyTask::Terminate()
{
    requestInterruption();
    {
        // Notifying under m_mutex means a SleepUnits waiter cannot check its predicate, miss this
        // wakeup and then sleep through the whole wait.
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }
    // Wakes the event loop of StartWait so it can stop waiting at once.
    emit TerminateRequested();
}

void TOyTask::run()
{
    try {
        // Every exception is caught, so DoTerminate always runs and the waiter always learns of
        // the end.
        Execute();
    } catch (const std::exception &error) {
        qWarning("Task \"%s\" ended with an exception: %s", qPrintable(Name()), error.what());
    } catch (...) {
        qWarning("Task \"%s\" ended with an exception", qPrintable(Name()));
    }
    DoTerminate();
}

void TOyTask::Execute()
{
    // A count of 3 runs with the count at 3, 2 and 1 and stops at 0; a termination request ends
    // the loop early.
    while (m_repeatCount.load() != 0 && !Terminated()) {
        if (m_beforeWait != 0) {
            SleepUnits(m_beforeWait);
            if (Terminated())
                break;
        }
        // A failed run ends early and leaves only a log line: the caller sees it by
        // the missing success callback.
        try {
            if (m_onBefore)
                Synchronize(m_onBefore, false);
            // The body itself runs on the worker thread; only the callbacks are sent to the main
            // thread.
            if (m_execute)
                m_execute(*this);
            if (m_onSuccess)
                Synchronize(m_onSuccess, false);
        } catch (const TaskAbandoned &) {
        } catch (const std::exception &error) {
            qWarning("Task \"%s\": the run failed: %s", qPrintable(Name()), error.what());
        } catch (...) {
            qWarning("Task \"%s\": the run failed with an unknown exception", qPrintable(Name()));
        }
        // Counted even after a failed run, so a failure uses up one repeat.
        m_repeatCount.fetch_sub(1);
        if (m_afterWait != 0)
            SleepUnits(m_afterWait);
    }
}

void TOyTask::DoTerminate()
{
    if (m_onTerminate) {
        try {
            // Runs even after a termination request, but not once the waiter has abandoned the
            // task.
            Synchronize(m_onTerminate, true);
        } catch (const TaskAbandoned &) {
        } catch (const std::exception &error) {
            qWarning("Task \"%s\": the end callback failed: %s", qPrintable(Name()), error.what());
        } catch (...) {
            qWarning("Task \"%s\": the end callback failed", qPrintable(Name()));
        }
    }
    // Set after the end callback, so the waiter's ended() means that callback is already behind.
    m_terminatedEvent.store(true);
    emit TerminatedEventSet();
}

void TOyTask::Synchronize(const TaskProc &proc, bool evenWhenTerminated)
{
    // A task asked to end may have cut its body short: its success is no success.
    if (!evenWhenTerminated && Terminated())
        throw TaskAbandoned();
    // Running inline on the main thread avoids queueing a call to itself and then waiting on it
    // forever.
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is no main-thread event loop to hand the call to.
    if (!app || QThread::currentThread() == app->thread()) {
        proc(*this);
        return;
    }
    // Shared, so the state outlives whichever side finishes last; proc is captured by reference
    // because the worker waits below while it runs.
    auto call = std::make_shared<MainThreadCall>();
    {
        std::lock_guard lock(m_mutex);
        if (m_abandoned)
            throw TaskAbandoned();
        // Registered so Abandon can find this call and cancel it before it starts.
        m_pendingCall = call;
    }
    QMetaObject::invokeMethod(app, [this, call, &proc, evenWhenTerminated] {
        {
            std::lock_guard lock(call->mutex);
            if (call->cancelled)
                return;
            // Not cancelled: the worker still waits for this call, so the task lives.
            if (!evenWhenTerminated && Terminated()) {
                call->cancelled = true;
                call->changed.notify_all();
                return;
            }
            call->started = true;
        }
        try {
            proc(*this);
        } catch (...) {
            call->error = std::current_exception();
        }
        std::lock_guard lock(call->mutex);
        call->done = true;
        call->changed.notify_all();
    }, Qt::QueuedConnection);

    bool cancelled;
    {
        std::unique_lock lock(call->mutex);
        // Wakes only for done or cancelled; spurious wakeups go back to waiting.
        call->changed.wait(lock, [&call] { return call->done || call->cancelled; });
        cancelled = call->cancelled;
    }
    {
        std::lock_guard lock(m_mutex);
        // Cleared before any throw, so Abandon never sees a call that is already over.
        m_pendingCall.reset();
    }
    if (cancelled)
        throw TaskAbandoned();
    if (call->error)
        std::rethrow_exception(call->error);
}

void TOyTask::SleepUnits(quint32 units)
{
    // Widening to 64 bits keeps a large unit count times kWaitUnitMs from overflowing.
    const auto duration = std::chrono::milliseconds(qint64(units) * kWaitUnitMs);
    std::unique_lock lock(m_mutex);
    // Returns at the deadline or as soon as Terminate notifies, whichever comes first.
    m_wake.wait_for(lock, duration, [this] { return Terminated(); });
}

void TOyTask::Abandon()
{
    Terminate();
    std::lock_guard lock(m_mutex);
    // After this, any later Synchronize throws TaskAbandoned instead of queueing.
    m_abandoned = true;
    if (m_pendingCall) {
        std::lock_guard callLock(m_pendingCall->mutex);
        // A call already running cannot be stopped; the worker keeps waiting until it finishes.
        if (!m_pendingCall->started) {
            m_pendingCall->cancelled = true;
            m_pendingCall->changed.notify_all();
        }
    }
    m_wake.notify_all();
}

void TOyTask::OnThreadFinished()
{
    if (m_freeOnTerminate)
        deleteLater();
}

TOyTask *TOyTask::StartWait(bool free, quint32 timeoutMs)
{
    // Cleared so the thread's end cannot deleteLater the task while this call still uses it.
    m_freeOnTerminate = false;
    m_terminatedEvent.store(false);
    const auto ended = [this] { return m_terminatedEvent.load() || isFinished(); };

    std::exception_ptr failure;
    try {
        bool timedOut = false;
        if (QCoreApplication::instance()) {
            QEventLoop loop;
            // Queued because the signals come from the worker thread; the quits are handled inside
            // loop.exec.
            connect(this, &TOyTask::TerminatedEventSet, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            connect(this, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            connect(this, &TOyTask::TerminateRequested, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, [&timedOut, &loop] {
                timedOut = true;
                loop.quit();
            });
            // Started only after the connections exist, so no end signal can be missed.
            start();
            if (timeoutMs == 0)
                timedOut = !ended();
            else {
                if (timeoutMs != kNoTimeout)
                    timer.start(std::chrono::milliseconds(timeoutMs));
                // Checked here because an end that came before exec would otherwise leave the loop
                // waiting only for a queued quit.
                if (!ended() && !Terminated())
                    loop.exec();
            }
        } else {
            // No event loop of ours to run: the waiting thread simply blocks.
            start();
            // Without an application, the thread's own end is the only signal to wait for.
            QDeadlineTimer deadline = timeoutMs == kNoTimeout ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                              : QDeadlineTimer(qint64(timeoutMs));
            timedOut = !wait(deadline);
        }
        if (timedOut && !ended()) {
            // Caught just below, so m_onException also sees the timeout.
            Terminate();
            throw EOyTaskWaitError(QStringLiteral("Task timed out after %1 ms").arg(timeoutMs).toStdString());
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Only std::exception failures reach the handler; an exception thrown by the handler replaces
    // the original one.
    if (failure && m_onException) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            try {
                m_onException(*this, error);
            } catch (...) {
                failure = std::current_exception();
            }
        } catch (...) {
        }
    }

    TOyTask *answer = free ? nullptr : this;
    if (ended()) {
        // Past its end callback the thread only has to return.
        wait();
        if (free)
            delete this;
        else
            deleteLater();
    } else {
        // The worker may still be inside a callback; it deletes the task itself once its thread
        // finishes.
        Abandon();
        m_freeOnTerminate = true;
    }
    if (failure)
        std::rethrow_exception(failure);
    return answer;
}
