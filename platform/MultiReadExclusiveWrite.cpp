#include "MultiReadExclusiveWrite.h"

#include <stdexcept>

namespace platform {

// Bookkeeping, all under m_mutex:
// - m_holders has an entry for every thread holding read shares or the write lock
//   (or waiting to upgrade); entries go when both counts reach zero.
// - m_activeReaders counts the threads whose read shares currently keep a writer
//   out: every reader except the writer itself and a thread waiting to upgrade.
// - A thread may write when nobody else writes and m_activeReaders is zero.
// - Notifications are sent with m_mutex held: once it is released, a woken thread
//   may finish and destroy the lock before a late notify_all would run.

void MultiReadExclusiveWrite::BeginRead()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (const auto it = m_holders.find(self); it != m_holders.end()) {
        // The writer excludes everyone already; a reader's presence means nobody writes.
        ++it->second.reads;
        return;
    }
    // Waiting writers do not hold a reader back, only a thread that writes.
    const auto nobodyWrites = [this] { return m_writer == std::thread::id(); };
    if (!nobodyWrites()) {
        ++m_waitingReaders;
        m_readerMayEnter.wait(lock, nobodyWrites);
        --m_waitingReaders;
    }
    m_holders[self].reads = 1;
    ++m_activeReaders;
}

void MultiReadExclusiveWrite::EndRead()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_mutex);
    const auto it = m_holders.find(self);
    if (it == m_holders.end() || it->second.reads == 0)
        throw std::logic_error("MultiReadExclusiveWrite::EndRead: the thread holds no read share");
    Holder &holder = it->second;
    --holder.reads;
    if (m_writer == self)
        return; // a writer's shares are not counted as active
    if (holder.reads == 0) {
        m_holders.erase(it);
        if (--m_activeReaders == 0)
            m_writerMayEnter.notify_all();
    }
}

void MultiReadExclusiveWrite::BeginWrite()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_writer == self) {
        ++m_holders[self].writes;
        return;
    }
    // A reader gives its shares up while it waits, so that two readers upgrading at
    // once do not wait for each other; its shares come back with the last EndWrite.
    if (const auto it = m_holders.find(self); it != m_holders.end() && it->second.reads > 0)
        --m_activeReaders;
    const auto lockIsFree = [this] {
        return m_writer == std::thread::id() && m_activeReaders == 0;
    };
    if (!lockIsFree()) {
        ++m_waitingWriters;
        m_writerMayEnter.wait(lock, lockIsFree);
        --m_waitingWriters;
    }
    m_writer = self;
    m_holders[self].writes = 1;
}

void MultiReadExclusiveWrite::EndWrite()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_mutex);
    if (m_writer != self)
        throw std::logic_error("MultiReadExclusiveWrite::EndWrite: the thread does not write");
    const auto it = m_holders.find(self);
    Holder &holder = it->second;
    if (--holder.writes > 0)
        return;
    m_writer = std::thread::id();
    const bool keepsReading = holder.reads > 0;
    if (keepsReading)
        ++m_activeReaders; // the shares held before (or taken while) writing come back
    else
        m_holders.erase(it);
    m_readerMayEnter.notify_all();
    if (!keepsReading)
        m_writerMayEnter.notify_all();
}

bool MultiReadExclusiveWrite::IsWriter() const
{
    std::lock_guard lock(m_mutex);
    return m_writer == std::this_thread::get_id();
}

int MultiReadExclusiveWrite::WaitingReaders() const
{
    std::lock_guard lock(m_mutex);
    return m_waitingReaders;
}

int MultiReadExclusiveWrite::WaitingWriters() const
{
    std::lock_guard lock(m_mutex);
    return m_waitingWriters;
}

int MultiReadExclusiveWrite::ReadCount() const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_holders.find(std::this_thread::get_id());
    return it == m_holders.end() ? 0 : it->second.reads;
}

} // namespace platform
