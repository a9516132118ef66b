// CPU of one good tick of the acquisition cycle (read, decode, readouts, chart
// point, log line, request) over a real pseudo-terminal, with a thousand and with a
// million readings already held by the window's side.
//
// CheapWindow keeps its readings in plain containers, so this isolates the cycle's own
// cost; window_tick.cpp measures the same tick against the window's real chart and log.

#include "bench/GoodTick.h"

#include <array>
#include <deque>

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

} // namespace

BENCHMARK_TEMPLATE(GoodTick, CheapWindow)->Arg(1000)->Arg(1000000)->Repetitions(5);
