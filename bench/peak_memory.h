// The process's peak resident memory, for the benchmarks' peak counters.
#pragma once

#include <fstream>
#include <string>

namespace kv_bench {

// The peak resident memory in MB (VmHWM of /proc/self/status); 0 when it cannot be read.
inline double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

} // namespace kv_bench
