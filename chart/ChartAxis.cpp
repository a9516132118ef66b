#include "ChartAxis.h"

namespace {

// The smallest font the chart uses for labels of either axis.
FontSpec DefaultLabelFont() {
    return {"MS Sans Serif", 11, FontSpec::Unit::Pixels, false};
}

} // namespace

Axis NewXAxis(const std::string& name) {
    Axis axis;
    axis.name = name;
    axis.title = name;
    axis.titleFont = {"Arial", 10, FontSpec::Unit::Points, true};
    axis.labelFont = DefaultLabelFont();
    axis.trackingStyle = TrackingStyle::SmoothScroll;
    axis.firstPointRule = FirstPointRule::Automatic;
    return axis;
}

Axis NewYAxis(const std::string& name) {
    Axis axis;
    axis.name = name;
    axis.title = name;
    axis.titleFont = {"Arial", 13, FontSpec::Unit::Pixels, true};
    axis.labelFont = DefaultLabelFont();
    axis.trackingStyle = TrackingStyle::ScaleMinMax;
    axis.firstPointRule = FirstPointRule::None;
    return axis;
}
