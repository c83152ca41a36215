#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <functional>

namespace helperoy {

/// Runs the calling thread's event loop until done() holds or milliseconds have passed;
/// whether done() held. done() is checked after every batch of events, so it should
/// turn true through an event (a socket's data, a child's end). Without an application
/// object there is no event loop to run: the wait then only sleeps in short steps.
inline bool WaitWithEvents(int milliseconds, const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(qMax(0, milliseconds));
    if (!QCoreApplication::instance()) {
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(qMin<qint64>(10, deadline.remainingTime()));
        }
        return true;
    }
    // The timer only wakes the last wait for events at the deadline. It is armed anew
    // whenever it has fired while time is left, so that the wait never outlasts it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    while (!done()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        if (!wake.isActive())
            wake.start(int(remaining));
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace helperoy
