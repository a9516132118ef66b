#include "chart/PointSeries.h"

#include <algorithm>

void PointSeries::append(double x, double y) {
    // Both arrays grow together or not at all, so a failed allocation leaves the series as
    // it was.
    const bool startsRun = xs_.empty() || !(x >= xs_.back());
    xs_.push_back(x);
    try {
        ys_.push_back(y);
        if (startsRun) runStarts_.push_back(xs_.size() - 1);
    } catch (...) {
        xs_.pop_back();
        if (ys_.size() > xs_.size()) ys_.pop_back();
        throw;
    }

    if (xs_.size() == 1) {
        xMin_ = xMax_ = x;
        yMin_ = yMax_ = y;
    } else {
        xMin_ = std::min(xMin_, x);
        xMax_ = std::max(xMax_, x);
        yMin_ = std::min(yMin_, y);
        yMax_ = std::max(yMax_, y);
    }
    xSum_ += x;
    ySum_ += y;
}

std::size_t PointSeries::runEnd(std::size_t run) const {
    return run + 1 < runStarts_.size() ? runStarts_[run + 1] : xs_.size();
}

RunningFigures PointSeries::figures(double min, double max, double sum) const {
    if (xs_.empty()) return {};
    return {min, max, sum / static_cast<double>(xs_.size())};
}
