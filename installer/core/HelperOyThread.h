#pragma once

#include <QThread>

#include <functional>

/// A thread that runs a body once and frees itself when the body has ended. It is
/// created not running; the caller starts it with start(). It owns itself, so it is
/// created only through Create, and a QPointer to it turns null once it is gone. The
/// freeing is a deleteLater in the creating thread, which must run an event loop (the
/// main thread does).
///
/// An exception from the body never leaves the thread: it is logged with qWarning.
class TAnonymousThread : public QThread
{
    Q_OBJECT
public:
    /// A new, not yet started thread whose body is proc.
    static TAnonymousThread *Create(std::function<void()> proc);

protected:
    void run() override;

private:
    explicit TAnonymousThread(std::function<void()> proc);
    ~TAnonymousThread() override;

    std::function<void()> m_proc;
};
