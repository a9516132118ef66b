#include "chart/AxisTracking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool ApplyFirstPointRule(Axis& axis, double value) {
    if (axis.hasTracked) return false;
    axis.hasTracked = true;
    if (axis.firstPointRule != FirstPointRule::Automatic) return false;
    if (value >= axis.min && value <= axis.max()) return false;
    axis.min = value;
    return true;
}

bool SmoothScroll(Axis& axis, double value) {
    if (value > axis.max()) {
        axis.min = value - axis.span;
        return true;
    }
    if (value < axis.min) {
        axis.min = value;
        return true;
    }
    return false;
}

// The bottom only ever moves down with the span kept, so the top falls with it; the top
// only ever rises. Nothing here narrows the range.
bool ScaleMinMax(Axis& axis, double value) {
    if (value > axis.max()) {
        // Between the two ends of the double range the distance does not fit a double; the
        // span stops at the largest one rather than becoming infinite for good.
        axis.span = std::min(value - axis.min, std::numeric_limits<double>::max());
        return true;
    }
    if (value < axis.min) {
        axis.min = value;
        return true;
    }
    return false;
}

} // namespace

bool TrackValue(Axis& axis, double value) {
    // A value that is not a number would turn the range into one.
    if (!axis.tracking || !std::isfinite(value)) return false;
    bool changed = ApplyFirstPointRule(axis, value);
    switch (axis.trackingStyle) {
    case TrackingStyle::SmoothScroll:
        changed = SmoothScroll(axis, value) || changed;
        break;
    case TrackingStyle::ScaleMinMax:
        changed = ScaleMinMax(axis, value) || changed;
        break;
    }
    return changed;
}

void PauseTracking(Axis& axis) {
    if (!axis.tracking) return;
    axis.tracking = false;
    axis.savedMin = axis.min;
    axis.savedSpan = axis.span;
}

bool ResumeTracking(Axis& axis) {
    if (axis.tracking) return false;
    axis.tracking = true;
    const bool changed = axis.min != axis.savedMin || axis.span != axis.savedSpan;
    axis.min = axis.savedMin;
    axis.span = axis.savedSpan;
    return changed;
}
