// Polls a Modbus slave through the Win32 serial port with the real acquisition tick, once per
// period as Timer1 does, and reports the readings per second. Under Wine the slave is the
// libmodbus one of tests/peers on a pseudo-terminal behind a COM port (bench/windows_polling.sh);
// on Windows, any port with a sensor or a slave behind it.
// Usage: win32_polling PORT [seconds=60] [period=0.02]
//
// A pseudo-terminal has no baud-rate delay, so under Wine this measures the program's own overhead
// and Wine's; a 9600 bit/s line allows about 50 exchanges per second.

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/ReconnectingPort.h"
#include "acquisition/SimulatedReading.h"
#include "acquisition/serial/Win32SerialPort.h"
#include "bench/CountingTargets.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PORT [seconds=60] [period=0.02]\n", argv[0]);
        return 2;
    }
    const std::string portName = argv[1];
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 60;
    const std::string periodText = argc > 3 ? argv[3] : "0.02";
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::stod(periodText)));
    // Windows sleeps in steps of its timer's resolution, 15.6 ms unless a program asks for 1 ms,
    // as Qt's precise timers do for the program's Timer1.
    ::timeBeginPeriod(1);

    ProgramState state;
    state.SensorKind = protocol::SensorType::Distance;
    CountingTargets window;
    Win32SerialPort device;
    ReconnectingPort port(device);
    SimulatedReading simulation(state, window.sinks());
    std::uint64_t ticks = 0, pauses = 0, errors = 0;
    AcquisitionCycle cycle(state, port, window.sinks(), simulation,
                           [&](std::chrono::milliseconds duration) {
                               ++pauses;
                               AcquisitionCycle::SleepThread(duration);
                           });

    port.SetDeviceName(portName);
    try {
        port.OpenPort();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", portName.c_str(), error.what());
        return 1;
    }
    // Like Timer1: the first tick one period after the start, each next one a period after the
    // one before, or at once when the thread was late for it; what fell due while a tick itself
    // ran longer than the period is skipped, and the next tick keeps the schedule.
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto next = start + period;
    while (next < end) {
        std::this_thread::sleep_until(next);
        ++ticks;
        const auto began = Clock::now();
        try {
            cycle.tick();
        } catch (const std::exception& error) {
            ++errors;
            std::fprintf(stderr, "tick failed: %s\n", error.what());
        }
        const auto ended = Clock::now();
        next += period;
        if (ended - began >= period) {
            while (next <= ended)
                next += period;
        } else {
            next = std::max(next, ended);
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::timeEndPeriod(1);

    const bool allRecorded =
        window.chart.points == state.SampleCounter && window.log.lines == state.SampleCounter;
    std::printf("period %s s, %.1f s: %llu ticks, %llu readings (%.2f per second), %llu pauses, "
                "%llu errors; every reading plotted and logged: %s\n",
                periodText.c_str(), elapsed, static_cast<unsigned long long>(ticks),
                static_cast<unsigned long long>(state.SampleCounter),
                static_cast<double>(state.SampleCounter) / elapsed,
                static_cast<unsigned long long>(pauses), static_cast<unsigned long long>(errors),
                allRecorded ? "yes" : "no");
    return allRecorded && errors == 0 ? 0 : 1;
}
