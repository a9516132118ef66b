#pragma once

#include "acquisition/ReadingSinks.h"

// What the window shows of a reading, behind narrow interfaces so the acquisition code never
// meets a widget and tests can stand in for the window.

class ReadoutTarget {
public:
    virtual ~ReadoutTarget() = default;
    virtual void setValue(double value) = 0;
    virtual void setVisible(bool visible) = 0;
};

class ChartTarget {
public:
    virtual ~ChartTarget() = default;
    // Throws std::runtime_error when the channel cannot take another point.
    virtual void addPoint(int channel, double x, double y) = 0;
};

// The primary readout (iSevenSegmentAnalog1) and the secondary one (iSevenSegmentAnalog2, shown
// by the temperature sensor while it has a second value). A simulated reading leaves the
// secondary readout alone.
class ReadoutsShowing final : public ReadingSink {
public:
    ReadoutsShowing(ReadoutTarget& readout1, ReadoutTarget& readout2)
        : readout1_(readout1), readout2_(readout2) {}
    void take(const Reading& reading) override;

private:
    ReadoutTarget& readout1_;
    ReadoutTarget& readout2_;
};

// The live chart: channel 0 for the first value, channel 1 for a known second value, both at
// the reading's sample number.
class ChartPlotting final : public ReadingSink {
public:
    explicit ChartPlotting(ChartTarget& chart) : chart_(chart) {}
    void take(const Reading& reading) override;

private:
    ChartTarget& chart_;
};
