#pragma once
// This process's resident memory as the kernel counts it, for benchmarks that report the peak a
// load costs.
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace lumo::bench {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
inline long long statusKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atoll(line.c_str() + prefix.size());
    return 0;
}

// Gives freed memory back and restarts the high mark at the resident set; the resident set then.
inline long long restartHighMark()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKB("VmRSS");
}

} // namespace lumo::bench
