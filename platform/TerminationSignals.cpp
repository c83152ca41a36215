#include "TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long the program's own close may take before the watcher ends the process.
constexpr int kCloseDeadlineMs = 3000;
// How long the routines of a forced end may take together.
constexpr int kForcedRoutinesMs = 1000;
// The pace at which the close is repeated while a box or a nested loop keeps the
// program from its end (a box the close itself opened, a start-up step still running).
constexpr int kCloseRepeatMs = 50;
constexpr int kMaxRoutines = 8;

// Trivially destructible state: the watcher thread and the handler may still read it
// while the process ends.
int g_loopPipe[2] = {-1, -1};
int g_watcherPipe[2] = {-1, -1};
std::atomic<bool> g_owned{false};
// Whether the event loop reads its pipe: an application object took it.
std::atomic<bool> g_loopAttached{false};
std::atomic<bool> g_requested{false};
std::atomic<void (*)()> g_routines[kMaxRoutines] = {};
std::atomic<int> g_routineCount{0};

static_assert(std::atomic<bool>::is_always_lock_free, "the handler sets the request flag");

void OnTerminationSignal(int)
{
    const int saved = errno;
    g_requested.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t toLoop = ::write(g_loopPipe[1], &byte, 1);
    [[maybe_unused]] const ssize_t toWatcher = ::write(g_watcherPipe[1], &byte, 1);
    errno = saved;
}

bool IsOurs(const struct sigaction &action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == OnTerminationSignal;
}

void Install(int signal)
{
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

bool MakePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // A full pipe never blocks the handler: one byte waiting is enough.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    return true;
}

// Waits up to timeoutMs for a byte on fd; answers whether one came.
bool WaitForByte(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (timeoutMs >= 0 && left <= 0)
            return false;
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, timeoutMs < 0 ? -1 : int(left));
        if (ready > 0) {
            char byte = 0;
            return ::read(fd, &byte, 1) == 1;
        }
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// The registered routines run on a thread of their own, so that one that hangs (a
// shutdown waiting on a server that no longer answers) does not keep the process.
[[noreturn]] void ForceEnd()
{
    // The watcher and the exit-time hook may both get here: one end runs the routines,
    // the other waits for it.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true))
        for (;;)
            ::pause();
    int done[2] = {-1, -1};
    if (::pipe2(done, O_CLOEXEC) == 0) {
        std::thread([out = done[1]] {
            const int count = std::min(g_routineCount.load(), kMaxRoutines);
            for (int i = 0; i < count; ++i)
                if (void (*routine)() = g_routines[i].load())
                    routine();
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(out, &byte, 1);
        }).detach();
        WaitForByte(done[0], kForcedRoutinesMs);
    }
    ::_exit(0);
}

// A program told to end returns from main while the database client may still run
// threads of its own (its shutdown, started by the signal, unloading the engine): the C
// library's exit-time clean-up would race them and crash. Once told to end, the process
// ends through the client's shutdown instead, with 0.
void EndAfterRequestedTermination()
{
    if (!g_requested.load())
        return;
    std::fflush(nullptr);
    ForceEnd();
}

// Puts the exit-time end on top of the exit list once the request has been seen.
// Libraries loaded since the start (the database engine, loaded on the client's first
// call) registered exit-time clean-ups of their own after it; run first, those would
// tear the library down under its own threads.
void PutEndFirstAtExit()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        std::atexit(EndAfterRequestedTermination);
}

void WatchForEnd()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    if (!WaitForByte(g_watcherPipe[0], -1))
        return;
    // Before the application object took its part there is no window to close: the
    // program ends at once. Else a second signal does not wait for the close.
    if (g_loopAttached.load())
        WaitForByte(g_watcherPipe[0], kCloseDeadlineMs);
    ForceEnd();
}

std::function<void()> &CustomClose()
{
    static std::function<void()> close;
    return close;
}

// Closes what is open and ends every running event loop with 0; again at a short pace
// until the program has ended, so that a loop entered later (the main loop after a
// start-up box) ends as well.
void RunDefaultClose()
{
    auto *application = QCoreApplication::instance();
    if (!application)
        return;
    auto *repeat = new QTimer(application);
    repeat->setInterval(kCloseRepeatMs);
    const auto step = [] {
        CloseOpenWindows();
        QCoreApplication::exit(0);
    };
    QObject::connect(repeat, &QTimer::timeout, application, step);
    repeat->start();
    step();
}

void OnLoopPipeReadable()
{
    char bytes[16];
    while (::read(g_loopPipe[0], bytes, sizeof bytes) > 0) {
    }
    static bool closing = false;
    if (closing)
        return;
    closing = true;
    PutEndFirstAtExit();
    if (const std::function<void()> close = CustomClose())
        close();
    else
        RunDefaultClose();
}

} // namespace

bool OwnTerminationSignalsAtStart()
{
    static std::mutex taking;
    const std::lock_guard<std::mutex> lock(taking);
    if (g_owned.load())
        return true;
    if (!MakePipe(g_loopPipe))
        return false;
    if (!MakePipe(g_watcherPipe)) {
        ::close(g_loopPipe[0]);
        ::close(g_loopPipe[1]);
        g_loopPipe[0] = g_loopPipe[1] = -1;
        return false;
    }
    ::fcntl(g_loopPipe[0], F_SETFL, ::fcntl(g_loopPipe[0], F_GETFL) | O_NONBLOCK);
    std::thread(WatchForEnd).detach();
    std::atexit(EndAfterRequestedTermination);
    g_owned.store(true);
    for (int signal : kSignals)
        Install(signal);
    return true;
}

bool OwnTerminationSignals()
{
    if (g_loopAttached.load())
        return true;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || !OwnTerminationSignalsAtStart())
        return false;
    // A signal that came before is waiting in the pipe: the loop runs the close at once.
    auto *notifier = new QSocketNotifier(g_loopPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, OnLoopPipeReadable);
    g_loopAttached.store(true);
    return true;
}

bool TerminationSignalsOwned()
{
    return g_owned.load();
}

bool TerminationRequested()
{
    if (!g_requested.load())
        return false;
    PutEndFirstAtExit();
    return true;
}

void ReclaimTerminationSignals()
{
    if (!g_owned.load())
        return;
    for (int signal : kSignals) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) == 0 && !IsOurs(current))
            Install(signal);
    }
}

void RunAtForcedEnd(void (*routine)())
{
    const int at = g_routineCount.fetch_add(1);
    if (at < kMaxRoutines)
        g_routines[at].store(routine);
}

void SetTerminationClose(std::function<void()> close)
{
    CustomClose() = std::move(close);
}

bool CloseOpenWindows()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    // Bounded: a box that refuses to close must not hold the close here.
    for (int round = 0; round < 32; ++round) {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(open))
            dialog->reject();
        else if (!open->close())
            break;
    }
    const bool settled = !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->close();
    return settled;
}

} // namespace platform
