#include "chart/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace {

double NiceStep(double rough) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double normalised = rough / magnitude;
    if (normalised <= 1) return magnitude;
    if (normalised <= 2) return 2 * magnitude;
    if (normalised <= 5) return 5 * magnitude;
    return 10 * magnitude;
}

} // namespace

AxisTicks MajorTicks(double min, double span, int maxCount) {
    AxisTicks ticks;
    if (!std::isfinite(min) || !std::isfinite(span) || !(span > 0) || maxCount < 1) return ticks;
    const double step = NiceStep(span / maxCount);
    if (!std::isfinite(step) || !(step > 0)) return ticks;

    // Counting steps from the first tick, rather than adding a step at a time, keeps a
    // range far from zero (where a step can vanish in rounding) from looping for ever.
    const double first = std::ceil(min / step - 1e-9) * step;
    const double last = min + span + step * 1e-9;
    for (int k = 0; k <= maxCount + 1; ++k) {
        double value = first + k * step;
        if (value > last) break;
        if (std::abs(value) < step * 1e-9) value = 0;
        ticks.values.push_back(value);
    }
    ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return ticks;
}
