// CPU of one good tick of the acquisition cycle (read, decode, readouts, chart
// point, log line, request) over a real pseudo-terminal, with a thousand and with a
// million readings already held by the window's side.
//
// CheapWindow keeps its readings in plain containers, so this isolates the cycle's own
// cost; window_tick.cpp measures the same tick against the window's real chart and log.
// The same tick over a Modbus TCP gateway, and a tick while a gateway is down, are measured
// beside it.

#include "acquisition/ReconnectingPort.h"
#include "acquisition/gateway/GatewayAddress.h"
#include "acquisition/gateway/GatewayPort.h"
#include "bench/GoodTick.h"
#include "tests/peers/TcpListener.h"

#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <deque>

namespace {

// Holds every reading, as the chart and the log do; a deque so that growth never
// copies what is held.
class CheapWindow {
public:
    ReadingSinks sinks() { return {{&readouts_, &plotting_}, {&log_}, {}}; }
    void hold(std::size_t readings) {
        for (std::size_t i = 0; i < readings; ++i) {
            chart_.addPoint(0, static_cast<double>(i), 535.0);
            log_.values.push_back(535.0f);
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
    struct Log : ReadingSink {
        std::deque<float> values;
        void take(const Reading& reading) override { values.push_back(reading.value1); }
    };

    Readout readout1_, readout2_;
    Chart chart_;
    Log log_;
    ReadoutsShowing readouts_{readout1_, readout2_};
    ChartPlotting plotting_{chart_};
};

} // namespace

BENCHMARK_TEMPLATE(GoodTick, CheapWindow)->Arg(1000)->Arg(1000000)->Repetitions(5);

// The same good tick over a Modbus TCP gateway on loopback, in the same run: the gateway's
// side is a plain socket that answers each request with the reply to its own transaction.
namespace {

void GoodTickOverModbusTcp(benchmark::State& bench) {
    peers::TcpListener listener;
    GatewayAddress address{GatewayAddress::Kind::ModbusTcp, "127.0.0.1", listener.port()};
    const auto port = MakeGatewayPort("tcp://127.0.0.1", address);
    port->OpenPort();
    const int gateway = listener.accept(5000);
    ProgramState state;
    state.SensorKind = protocol::SensorType::Distance;
    CheapWindow window;
    SimulatedReading simulation(state, window.sinks());
    AcquisitionCycle cycle(state, *port, window.sinks(), simulation,
                           [](std::chrono::milliseconds) {});
    cycle.tick(); // nothing yet: this tick only asks

    std::array<std::uint8_t, 12> request{};
    for (auto _ : bench) {
        bench.PauseTiming();
        if (::recv(gateway, request.data(), request.size(), MSG_WAITALL) != 12)
            bench.SkipWithError("no request came");
        const std::array<std::uint8_t, 13> reply = {request[0], request[1], 0,    0,    0, 7, 1,
                                                    3,          4,          0x02, 0x17, 0, 0};
        // Loopback hands the bytes to the port's socket within the send itself.
        ::send(gateway, reply.data(), reply.size(), 0);
        bench.ResumeTiming();
        cycle.tick();
    }
    if (state.SampleCounter != static_cast<std::uint64_t>(bench.iterations()))
        bench.SkipWithError("not every tick was a good one");
    ::close(gateway);
}

// A tick while the gateway is down and the port waits for it: most only look at the clock,
// one in a while begins a connect that fails at once.
void TickWhileTheGatewayIsDown(benchmark::State& bench) {
    auto listener = std::make_unique<peers::TcpListener>();
    GatewayAddress address{GatewayAddress::Kind::ModbusTcp, "127.0.0.1", listener->port()};
    const auto gatewayPort = MakeGatewayPort("tcp://127.0.0.1", address);
    ReconnectingPort port(*gatewayPort);
    port.OpenPort();
    ::close(listener->accept(5000));
    listener.reset(); // switched off
    ProgramState state;
    CheapWindow window;
    SimulatedReading simulation(state, window.sinks());
    AcquisitionCycle cycle(state, port, window.sinks(), simulation,
                           [](std::chrono::milliseconds) {});
    for (int attempt = 0; attempt < 100 && !port.isWaiting(); ++attempt) {
        try {
            cycle.tick();
        } catch (const PortGone&) {
        }
    }
    if (!port.isWaiting()) bench.SkipWithError("the gateway's end was not noticed");
    // The longest in CPU time: on a shared machine the wall clock also counts other programs.
    const auto cpuMicroseconds = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    };
    double longest = 0;
    for (auto _ : bench) {
        const double start = cpuMicroseconds();
        cycle.tick();
        longest = std::max(longest, cpuMicroseconds() - start);
    }
    bench.counters["longest_cpu_us"] = longest;
}

} // namespace

BENCHMARK(GoodTickOverModbusTcp)->Repetitions(5);
BENCHMARK(TickWhileTheGatewayIsDown)->Repetitions(5);
