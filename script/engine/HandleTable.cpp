/*
 * Keeps one process-wide, mutex-guarded two-way map between object addresses and 32-bit handles,
 * each handle tagged with a class number, so an object has at most one handle at a time. acquire
 * gives out a handle or returns the existing one with its class updated. find and handleOf look up
 * either side. release and releaseObject drop both entries together, which keeps the two maps in
 * step. classIdOf numbers upper-cased class names from 1, in the order they are first asked for.
 */
#include "HandleTable.h"

namespace pas {

HandleTable &HandleTable::instance()
{
    static HandleTable table;
    return table;
}

uint32_t HandleTable::acquire(void *object, uint32_t classId)
{
    // A null object gets handle 0, which find always rejects.
    if (!object)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byObject.find(object);
    if (it != m_byObject.end()) {
        m_entries[it->second].classId = classId;
        return it->second;
    }
    // Handles are not reused soon: a stale handle stays unknown for about two
    // billion new objects.
    uint32_t h;
    do {
        h = m_next++;
        // Wraps before 0x7FFFFFFF, so every handle stays positive in a signed 32-bit Integer.
        // After the wrap, the loop skips numbers still in use.
        if (m_next >= 0x7FFFFFFF)
            m_next = 1;
    } while (m_entries.count(h));
    m_entries[h] = {object, classId};
    m_byObject[object] = h;
    return h;
}

bool HandleTable::find(uint32_t handle, void *&object, uint32_t &classId) const
{
    if (handle == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return false;
    object = it->second.object;
    classId = it->second.classId;
    return true;
}

uint32_t HandleTable::handleOf(const void *object) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byObject.find(object);
    return it == m_byObject.end() ? 0 : it->second;
}

void HandleTable::release(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return;
    m_byObject.erase(it->second.object);
    m_entries.erase(it);
}

void HandleTable::releaseObject(const void *object)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byObject.find(object);
    if (it == m_byObject.end())
        return;
    m_entries.erase(it->second);
    m_byObject.erase(it);
}

size_t HandleTable::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

uint32_t classIdOf(const std::string &upperName)
{
    static std::mutex m;
    static std::unordered_map<std::string, uint32_t> ids;
    std::lock_guard<std::mutex> lock(m);
    auto it = ids.find(upperName);
    if (it != ids.end())
        return it->second;
    // Ids count up from 1 in first-request order, and no name ever loses its id.
    uint32_t id = static_cast<uint32_t>(ids.size() + 1);
    ids[upperName] = id;
    return id;
}

void ForgetObject(const void *object)
{
    HandleTable::instance().releaseObject(object);
}

} // namespace pas
