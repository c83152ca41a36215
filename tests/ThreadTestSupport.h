#pragma once

// Small tools for tests that run several threads: events and rendezvous that are
// waited on with a deadline, and a group of threads that must finish in time.
// A deadline is only reached when the code under test is wrong, so it is generous
// (ThreadSanitizer slows everything down).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

inline constexpr std::chrono::seconds kDeadline{20};

/// A one-shot event: set once, waited on by any number of threads.
class Event
{
public:
    void Set()
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
        m_changed.notify_all();
    }
    bool IsSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_set;
    }
    /// Whether the event was set before the timeout ran out.
    bool WaitFor(std::chrono::milliseconds timeout = kDeadline)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_set; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

/// A count-down that threads wait on until it reaches zero (std::latch with a deadline).
class Rendezvous
{
public:
    explicit Rendezvous(int count) : m_count(count) {}

    void Arrive()
    {
        std::lock_guard lock(m_mutex);
        if (--m_count <= 0)
            m_changed.notify_all();
    }
    /// Whether the count reached zero before the timeout ran out.
    bool WaitFor(std::chrono::milliseconds timeout = kDeadline)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_count <= 0; });
    }
    bool ArriveAndWait(std::chrono::milliseconds timeout = kDeadline)
    {
        Arrive();
        return WaitFor(timeout);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count;
};

/// Polls a condition that has no event of its own (a lock's count of waiting
/// threads) until it holds or the deadline passes; whether it held.
inline bool WaitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds timeout = kDeadline)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/// Threads that each run one body. An exception from a body is reported as a test
/// failure instead of ending the process.
class ThreadGroup
{
public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup &) = delete;
    ThreadGroup &operator=(const ThreadGroup &) = delete;
    ~ThreadGroup() { JoinWithin(); }

    void Start(std::function<void()> body)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_running;
        }
        m_threads.emplace_back([this, body = std::move(body)] {
            try {
                body();
            } catch (const std::exception &error) {
                ADD_FAILURE() << "a test thread threw: " << error.what();
            } catch (...) {
                ADD_FAILURE() << "a test thread threw a non-standard exception";
            }
            std::lock_guard lock(m_mutex);
            --m_running;
            m_finished.notify_all();
        });
    }

    /// Joins every thread. Threads that do not finish in time are stuck for good (a
    /// deadlock), and nothing can end them: the test program stops with a message
    /// rather than hang until the test runner's own timeout.
    void JoinWithin(std::chrono::milliseconds timeout = kDeadline)
    {
        bool finished;
        {
            std::unique_lock lock(m_mutex);
            finished = m_finished.wait_for(lock, timeout, [this] { return m_running == 0; });
        }
        if (!finished) {
            const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(stderr, "%s.%s: test threads did not finish within %lld s (deadlock?)\n",
                         test ? test->test_suite_name() : "?", test ? test->name() : "?",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
            std::fflush(stderr);
            std::abort();
        }
        for (auto &thread : m_threads)
            if (thread.joinable())
                thread.join();
        m_threads.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_running = 0;
    std::vector<std::thread> m_threads;
};

/// Runs body in a thread of its own and waits for it: a body that blocks for good
/// (a lock that wrongly waits) stops the program with a message, as JoinWithin does,
/// instead of hanging the test's own thread.
inline void RunInThread(std::function<void()> body)
{
    ThreadGroup group;
    group.Start(std::move(body));
    group.JoinWithin();
}

} // namespace testsupport
