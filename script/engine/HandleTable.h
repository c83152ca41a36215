#pragma once
// Objects travel through scripts as 32-bit handles, not addresses: an address does not
// fit a script Integer on a 64-bit machine, and a handle that is stale or made up is
// caught instead of being followed.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pas {

class HandleTable {
public:
    /// The one table of the process.
    static HandleTable &instance();

    /// The handle of `object` (the same object keeps its handle until released).
    uint32_t acquire(void *object, uint32_t classId);
    /// The object and class of a live handle; false for 0, unknown or released handles.
    bool find(uint32_t handle, void *&object, uint32_t &classId) const;
    uint32_t handleOf(const void *object) const;
    void release(uint32_t handle);
    /// Forgets an object the host has freed, so that scripts holding it get an error.
    void releaseObject(const void *object);
    size_t size() const;

private:
    struct Entry {
        void *object;
        uint32_t classId;
    };
    mutable std::mutex m_mutex;
    std::unordered_map<uint32_t, Entry> m_entries;
    std::unordered_map<const void *, uint32_t> m_byObject;
    uint32_t m_next = 1;
};

/// Process-wide number of a class name (upper-cased), the same in every engine.
uint32_t classIdOf(const std::string &upperName);

/// Tells the engine that the host has freed `object`: scripts that still hold it get
/// an error on their next use instead of touching freed memory.
void ForgetObject(const void *object);

} // namespace pas
