// CPU of one good tick of the acquisition cycle (read, decode, readouts, chart
// point, log line, request) over a real pseudo-terminal, with a thousand and with a
// million readings already held by the window's side.
//
// GoodTick<Window> is the fixture: Window is anything that offers `ReadingTargets
// targets()` and `void hold(std::size_t readings)`. CheapWindow below keeps its
// readings in plain containers; the window's real chart and log can be measured
// the same way by a Window type built on them.

#include "AcquisitionCycle.h"
#include "ModbusCRC.h"
#include "PosixSerialPort.h"
#include "PseudoTerminal.h"
#include "SimulatedReading.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

// Holds every reading, as the chart and the log do; a deque so that growth never
// copies what is held.
class CheapWindow {
public:
    ReadingTargets targets() { return {readout1_, readout2_, chart_, log_}; }
    void hold(std::size_t readings) {
        for (std::size_t i = 0; i < readings; ++i) {
            chart_.addPoint(0, static_cast<double>(i), 535.0);
            log_.appendLogLine(535.0f);
        }
    }

private:
    struct Readout : ReadoutTarget {
        double value = 0;
        bool visible = true;
        void setValue(double v) override { value = v; }
        void setVisible(bool v) override { visible = v; }
    };
    struct Chart : ChartTarget {
        struct Point {
            double x, y;
        };
        std::array<std::deque<Point>, 2> channels;
        void addPoint(int channel, double x, double y) override {
            channels.at(static_cast<std::size_t>(channel)).push_back({x, y});
        }
    };
    struct Log : LogTarget {
        std::deque<float> values;
        void appendLogLine(float value) override { values.push_back(value); }
    };

    Readout readout1_, readout2_;
    Chart chart_;
    Log log_;
};

std::vector<std::uint8_t> Reply535() {
    std::vector<std::uint8_t> frame = {0x01, 0x03, 0x04, 0x02, 0x17, 0x00, 0x00};
    const protocol::CheckBytes check = protocol::ModbusCRC(frame);
    frame.insert(frame.end(), check.begin(), check.end());
    return frame;
}

template <typename Window> void GoodTick(benchmark::State& bench) {
    peers::PseudoTerminal line;
    PosixSerialPort port;
    port.setDeviceName(line.slavePath());
    port.OpenPort();

    ProgramState state;
    state.SensorKind = 1;
    Window window;
    window.hold(static_cast<std::size_t>(bench.range(0)));
    state.SampleCounter = static_cast<std::uint64_t>(bench.range(0));
    SimulatedReading simulation(state, window.targets());
    // Only short and corrupt reads pause; the counter check below sees those.
    AcquisitionCycle cycle(state, port, window.targets(), simulation,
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

} // namespace

BENCHMARK_TEMPLATE(GoodTick, CheapWindow)->Arg(1000)->Arg(1000000)->Repetitions(5);
