#pragma once

// GoodTick<Window>: CPU of one good tick of the acquisition cycle (read, decode, readouts,
// chart point, log line, request) over a real pseudo-terminal, with bench.range(0)
// readings already held. Window is anything that offers `ReadingSinks sinks()` and
// `void hold(std::size_t readings)`.

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/ShownReading.h"
#include "acquisition/SimulatedReading.h"
#include "acquisition/serial/PosixSerialPort.h"
#include "protocol/ModbusCRC.h"
#include "tests/peers/PseudoTerminal.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> Reply535() {
    std::vector<std::uint8_t> frame = {0x01, 0x03, 0x04, 0x02, 0x17, 0x00, 0x00};
    const protocol::CheckBytes check = protocol::ModbusCRC(frame);
    frame.insert(frame.end(), check.begin(), check.end());
    return frame;
}

template <typename Window> void GoodTick(benchmark::State& bench) {
    peers::PseudoTerminal line;
    PosixSerialPort port;
    port.SetDeviceName(line.slavePath());
    port.OpenPort();

    ProgramState state;
    state.SensorKind = protocol::SensorType::Distance;
    Window window;
    window.hold(static_cast<std::size_t>(bench.range(0)));
    state.SampleCounter = static_cast<std::uint64_t>(bench.range(0));
    SimulatedReading simulation(state, window.sinks());
    // Only short and corrupt reads pause; the counter check below sees those.
    AcquisitionCycle cycle(state, port, window.sinks(), simulation,
                           [](std::chrono::milliseconds) {});

    const std::vector<std::uint8_t> reply = Reply535();
    std::array<std::uint8_t, 256> drained{};
    for (auto _ : bench) {
        bench.PauseTiming();
        // The sensor's answer waits at the port; the last request is taken off the line.
        while (::read(line.master(), drained.data(), drained.size()) > 0) {
        }
        if (::write(line.master(), reply.data(), reply.size()) !=
            static_cast<ssize_t>(reply.size()))
            bench.SkipWithError("the reply did not go out");
        while (line.queuedAtSlave() < reply.size()) {
        }
        bench.ResumeTiming();
        cycle.tick();
    }
    if (state.SampleCounter != static_cast<std::uint64_t>(bench.range(0)) + bench.iterations())
        bench.SkipWithError("not every tick was a good one");
}
