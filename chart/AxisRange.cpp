#include "chart/AxisRange.h"

#include <algorithm>
#include <cmath>

void ZoomAboutCentre(Axis& axis, double factor) {
    const double centre = axis.min + axis.span / 2;
    const double span = axis.span * factor;
    ShowRange(axis, centre - span / 2, centre + span / 2);
}

void ScrollBy(Axis& axis, double delta) {
    if (std::isfinite(axis.min + delta)) axis.min += delta;
}

bool ShowRange(Axis& axis, double from, double to) {
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    const double span = high - low;
    if (!std::isfinite(low) || !std::isfinite(span) || !(span > 0)) return false;
    axis.min = low;
    axis.span = span;
    return true;
}
