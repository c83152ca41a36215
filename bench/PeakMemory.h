#pragma once

// The benchmarks' measure of memory: the process's peak resident size.

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchsupport {

/// The process's peak resident memory (VmHWM of /proc/self/status) in kB; -1 when it
/// cannot be read.
inline long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace benchsupport
