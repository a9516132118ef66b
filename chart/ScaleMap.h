#pragma once

#include "chart/ChartAxis.h"

// Maps an axis's values to pixels and back along one direction of the plot area.
class ScaleMap {
public:
    // `pixelAtMin` and `pixelAtMax` are where axis.min and axis.max() fall; for a Y axis the
    // first is the bottom edge.
    ScaleMap(const Axis& axis, double pixelAtMin, double pixelAtMax)
        : min_(axis.min), pixelAtMin_(pixelAtMin),
          // An axis without a usable span still maps, as one unit wide, rather than divide
          // by zero.
          pixelsPerUnit_((pixelAtMax - pixelAtMin) / (axis.span > 0 ? axis.span : 1.0)) {}

    double toPixel(double value) const { return pixelAtMin_ + (value - min_) * pixelsPerUnit_; }
    double toValue(double pixel) const {
        return pixelsPerUnit_ == 0 ? min_ : min_ + (pixel - pixelAtMin_) / pixelsPerUnit_;
    }
    double pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    double min_;
    double pixelAtMin_;
    double pixelsPerUnit_;
};
