#pragma once

// Stand-ins for the window's readouts, chart and log that only count what reaches them, for the
// polling benchmarks: every reading must reach the chart and the log once.

#include "acquisition/ShownReading.h"

#include <cstdint>

struct CountingTargets {
    struct Readout : ReadoutTarget {
        void setValue(double) override {}
        void setVisible(bool) override {}
    } readout1, readout2;
    struct Chart : ChartTarget {
        std::uint64_t points = 0;
        void addPoint(int, double, double) override { ++points; }
    } chart;
    struct Log : ReadingSink {
        std::uint64_t lines = 0;
        void take(const Reading&) override { ++lines; }
    } log;
    ReadoutsShowing readouts{readout1, readout2};
    ChartPlotting plotting{chart};
    ReadingSinks sinks() { return {{&readouts, &plotting}, {&log}, {}}; }
};
