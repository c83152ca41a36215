#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

/// A multi-reader, exclusive-writer lock.
///
/// - Any number of threads may read together; writing is exclusive.
/// - Readers are preferred: a thread asking to read waits only while another thread
///   writes, even when writers are waiting.
/// - Re-entrant per thread in either mode: every Begin must be matched by its End.
///   A writer may take the read lock too (it already excludes everyone).
/// - A thread that holds read shares and asks to write gives its shares up and waits
///   until it is the only holder; its matching EndWrite hands the shares back, so
///   its outstanding EndRead calls still balance. While it waits, other readers and
///   other upgrading readers may pass it; so two readers upgrading at once do not
///   deadlock, one simply writes first.
/// - Shares a writer takes while writing stay held after its last EndWrite: it goes
///   on as a reader until the matching EndRead calls.
/// - Since readers are preferred, a steady stream of readers can keep a writer
///   waiting; the lock's users hold it briefly.
///
/// Ending a mode the calling thread does not hold throws std::logic_error.
class MultiReadExclusiveWrite
{
public:
    MultiReadExclusiveWrite() = default;
    MultiReadExclusiveWrite(const MultiReadExclusiveWrite &) = delete;
    MultiReadExclusiveWrite &operator=(const MultiReadExclusiveWrite &) = delete;

    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();

    /// Whether the calling thread holds the lock in write mode.
    bool IsWriter() const;
    /// How many read shares the calling thread holds (0 when it holds none).
    int ReadCount() const;

    /// How many threads are blocked in BeginRead, waiting for a writer to finish.
    /// A snapshot, for diagnostics and tests.
    int WaitingReaders() const;
    /// How many threads are blocked in BeginWrite (upgrading readers included).
    /// A snapshot, for diagnostics and tests.
    int WaitingWriters() const;

private:
    struct Holder
    {
        int reads = 0;        // read shares held (or given up while writing)
        int writes = 0;       // write recursion depth
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_readerMayEnter;   // a writer has left
    std::condition_variable m_writerMayEnter;   // the lock may have become free
    std::unordered_map<std::thread::id, Holder> m_holders; // threads that read or write
    std::thread::id m_writer;     // valid id while a thread writes
    int m_activeReaders = 0;      // threads holding read shares, not counting the writer
                                  // nor a reader waiting to upgrade
    int m_waitingReaders = 0;
    int m_waitingWriters = 0;
};

/// Scoped read share.
class ReadLocker
{
public:
    explicit ReadLocker(MultiReadExclusiveWrite &lock) : m_lock(lock) { m_lock.BeginRead(); }
    ~ReadLocker() { m_lock.EndRead(); }
    ReadLocker(const ReadLocker &) = delete;
    ReadLocker &operator=(const ReadLocker &) = delete;

private:
    MultiReadExclusiveWrite &m_lock;
};

/// Scoped write hold.
class WriteLocker
{
public:
    explicit WriteLocker(MultiReadExclusiveWrite &lock) : m_lock(lock) { m_lock.BeginWrite(); }
    ~WriteLocker() { m_lock.EndWrite(); }
    WriteLocker(const WriteLocker &) = delete;
    WriteLocker &operator=(const WriteLocker &) = delete;

private:
    MultiReadExclusiveWrite &m_lock;
};

} // namespace platform
