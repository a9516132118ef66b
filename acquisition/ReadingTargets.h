#pragma once

// What one reading updates. The acquisition code talks to these, never to widgets,
// so tests can stand in for the window.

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

class LogTarget {
public:
    virtual ~LogTarget() = default;
    // Appends one log line for `value`, stamped with the current time of day.
    virtual void appendLogLine(float value) = 0;
};

// Everything a reading may touch, as the window offers it: the primary readout
// (iSevenSegmentAnalog1), the secondary one (iSevenSegmentAnalog2, used by the
// temperature sensor), the live chart and the data log.
struct ReadingTargets {
    ReadoutTarget& readout1;
    ReadoutTarget& readout2;
    ChartTarget& chart;
    LogTarget& log;
};
