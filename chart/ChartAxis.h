#pragma once

#include "chart/ChartStyle.h"

#include <string>

// How an axis follows the values it tracks.
enum class TrackingStyle {
    SmoothScroll, // keeps its span and moves so the newest value sits on an edge
    ScaleMinMax,  // widens to take in every value, never narrows
};

// What an axis does with the very first value it ever tracks.
enum class FirstPointRule {
    None,
    Automatic, // jumps to start at that value when it lies outside the range
};

// One X or Y axis. The visible range is min .. min + span.
struct Axis {
    std::string name;
    std::string title;
    bool titleVisible = false;
    FontSpec titleFont;
    FontSpec labelFont;

    double min = 0;
    double span = 100;

    bool tracking = true;
    TrackingStyle trackingStyle = TrackingStyle::SmoothScroll;
    FirstPointRule firstPointRule = FirstPointRule::Automatic;
    bool hasTracked = false;

    // Taken when tracking is switched off, put back when it is switched on again.
    double savedMin = 0;
    double savedSpan = 100;

    double max() const { return min + span; }

    friend bool operator==(const Axis&, const Axis&) = default;
};

Axis NewXAxis(const std::string& name);
Axis NewYAxis(const std::string& name);
