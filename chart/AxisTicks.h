#pragma once

#include <vector>

// Major tick values for a range: a step of 1, 2 or 5 times a power of ten, chosen so at
// most `maxCount` intervals fit, and the decimals a label needs to tell ticks apart.
struct AxisTicks {
    std::vector<double> values;
    int decimals = 0;
};

AxisTicks MajorTicks(double min, double span, int maxCount);
