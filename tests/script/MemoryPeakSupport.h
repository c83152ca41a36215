#pragma once

// The peak of this process's resident memory over one step of a test: what a routine
// took beyond what the process held before it, read from the kernel's own record.

#include <cstdlib>
#include <fstream>
#include <string>

#include <malloc.h>

namespace testsupport {

class MemoryPeak {
public:
    /// Hands the heap left by earlier steps back to the system and starts the record at
    /// what the process holds now.
    MemoryPeak()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";   // 5: the peak restarts at the current size
        m_before = statusKb("VmRSS");
    }
    /// KB held when the record started (-1 when the kernel does not say).
    long beforeKb() const { return m_before; }
    /// KB the peak rose above that since.
    long aboveKb() const { return statusKb("VmHWM") - m_before; }

private:
    static long statusKb(const std::string &field)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field + ":", 0) == 0)
                return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        return -1;
    }
    long m_before = -1;
};

} // namespace testsupport
