#pragma once

#include "chart/ScaleMap.h"
#include "chart/TraceGeometry.h"

#include <QRectF>

#include <cstddef>
#include <vector>

struct Channel;

// The chart's points and trace as they were before the compact series and its min/max
// summary, kept only as the baseline chart_bench measures against (not shipped): two doubles
// per point in two growing arrays, and a dense trace found by one pass over every visible
// point.
class BaselineSeries {
public:
    void append(double x, double y);

    std::size_t size() const { return xs_.size(); }
    double x(std::size_t i) const { return xs_[i]; }
    double y(std::size_t i) const { return ys_[i]; }
    const std::vector<double>& xs() const { return xs_; }
    const std::vector<double>& ys() const { return ys_; }
    const std::vector<std::size_t>& runStarts() const { return runStarts_; }
    std::size_t runEnd(std::size_t run) const;

private:
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<std::size_t> runStarts_;
    double xMin_ = 0, xMax_ = 0, xSum_ = 0;
    double yMin_ = 0, yMax_ = 0, ySum_ = 0;
};

// The trace of `points` as `style` (interpolation) asks for it, computed the old way.
TraceGeometry BaselineTraceGeometryOf(const BaselineSeries& points, const Channel& style,
                                      const ScaleMap& x, const ScaleMap& y, const QRectF& plot);
