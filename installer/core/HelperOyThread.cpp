/*
 * Holds the self-freeing thread: Create builds it on the heap, run calls the body once and reports
 * any exception, and the finished signal queues its deletion.
 */
#include "HelperOyThread.h"

#include <exception>

TAnonymousThread *TAnonymousThread::Create(std::function<void()> proc)
{
    return new TAnonymousThread(std::move(proc));
}

TAnonymousThread::TAnonymousThread(std::function<void()> proc) : m_proc(std::move(proc))
{
    // deleteLater runs in the creating thread once finished is emitted, which frees the heap
    // object after run has returned.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TAnonymousThread::~TAnonymousThread() = default;

void TAnonymousThread::run()
{
    if (!m_proc)
        return;
    try {
        m_proc();
    } catch (const std::exception &error) {
        qWarning("TAnonymousThread: the body ended with an exception: %s", error.what());
    } catch (...) {
        qWarning("TAnonymousThread: the body ended with an exception");
    }
}
