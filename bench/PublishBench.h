#pragma once

// What the publishing benchmarks share: the window's real readouts, chart and log (as
// bench/window_tick.cpp builds them), one reading recorded on them the way the acquisition
// cycle records it, and a little arithmetic on CPU time and memory.

#include "app/WindowTargets.h"
#include "chart/LiveChartSetUp.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/support/ScriptedDialogs.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

class RealWindow {
public:
    RealWindow() {
        SetUpLiveChart(chart_.model(), protocol::SensorType::Distance);
        memo_.resize(770, 520);
        chart_.resize(770, 550);
    }

    ReadingTargets targets() {
        return {readout1Target_, readout2Target_, chartTarget_, logTarget_};
    }

    // Loaded as an opened log is: the text in one piece, the values replotted.
    void hold(std::size_t readings) {
        QString text;
        for (std::size_t i = 0; i < readings; ++i) {
            text += QStringLiteral("10:15:02,535.0\n");
            chart_.addPoint(0, static_cast<double>(i), 535.0);
        }
        log_.replaceText(text);
        x_ = static_cast<double>(readings);
    }

    // What AcquisitionCycle::recordReading does with a distance reading.
    void record(float value) {
        readout1Target_.setValue(value);
        readout2Target_.setValue(0.0);
        chartTarget_.addPoint(0, x_++, value);
        logTarget_.appendLogLine(value);
    }

private:
    char decimalSeparator_ = '.';
    double x_ = 0;
    SevenSegmentReadout readout1_, readout2_;
    ScriptedDialogs dialogs_;
    ChartWidget chart_{dialogs_};
    LogView memo_;
    LogViewText log_{memo_};
    ReadoutOnWidget readout1Target_{readout1_};
    ReadoutOnWidget readout2Target_{readout2_};
    ChartOnWidget chartTarget_{chart_};
    LogOnText logTarget_{log_, decimalSeparator_};
};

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
