#pragma once

// What the publishing benchmarks share: the window's real readouts, chart and log (as
// bench/window_tick.cpp builds them), one reading recorded on them the way the acquisition
// cycle records it, and a little arithmetic on CPU time and memory.

#include "bench/RealWindow.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// CPU time of this process (all threads), user and system.
inline std::chrono::microseconds ProcessCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// CPU time of another process (user and system), from /proc.
inline std::chrono::microseconds CpuOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t afterName = line.rfind(')');
    if (afterName == std::string::npos) return {};
    unsigned long user = 0, system = 0;
    // Fields 14 and 15 (utime, stime) follow state and ten more after the name.
    std::sscanf(line.c_str() + afterName + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                &user, &system);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return std::chrono::microseconds((user + system) * 1'000'000 /
                                     static_cast<unsigned long>(ticks));
}

// Resident memory of this process, in bytes.
inline long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}
