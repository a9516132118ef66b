#include "chart/ChartAxis.h"

#include <utility>

namespace {

// The smallest font the chart uses for labels of either axis.
FontSpec DefaultLabelFont() {
    return {"MS Sans Serif", 11, FontSpec::Unit::Pixels, false};
}

Axis NewAxis(const std::string& name, FontSpec titleFont, TrackingStyle tracking,
             FirstPointRule firstPoint) {
    Axis axis;
    axis.name = name;
    axis.title = name;
    axis.titleFont = std::move(titleFont);
    axis.labelFont = DefaultLabelFont();
    axis.trackingStyle = tracking;
    axis.firstPointRule = firstPoint;
    return axis;
}

} // namespace

Axis NewXAxis(const std::string& name) {
    return NewAxis(name, {"Arial", 10, FontSpec::Unit::Points, true}, TrackingStyle::SmoothScroll,
                   FirstPointRule::Automatic);
}

Axis NewYAxis(const std::string& name) {
    return NewAxis(name, {"Arial", 13, FontSpec::Unit::Pixels, true}, TrackingStyle::ScaleMinMax,
                   FirstPointRule::None);
}
