#pragma once

#include "chart/ChartStyle.h"
#include "chart/PointSeries.h"

#include <string>

enum class Interpolation {
    Straight,    // straight segments from point to point
    CubicSpline, // a smooth curve through every point
};

// One trace. It finds its axes by name each time it needs them, so it binds again to an
// axis that appears later under the same name.
struct Channel {
    std::string name;
    std::string title;
    Color color = colors::Red;
    int lineWidth = 1;
    Interpolation interpolation = Interpolation::Straight;
    std::string xAxisName;
    std::string yAxisName;
    bool drivesXTracking = true;
    bool drivesYTracking = true;
    bool inLegend = true;
    bool visible = true;
    PointSeries points;
};

Channel NewChannel(const std::string& name, const std::string& xAxisName,
                   const std::string& yAxisName);
