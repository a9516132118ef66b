#include "chart/PointSeries.h"

#include <algorithm>

void PointSeries::append(double x, double y) {
    // Everything that can fail (room for the run start and the extremes, then X, then Y)
    // comes before anything that cannot, and a failed Y takes its X back out.
    const bool startsRun = empty() || !(x >= xs_[size() - 1]);
    if (startsRun && runStarts_.size() == runStarts_.capacity())
        runStarts_.reserve(std::max<std::size_t>(4, 2 * runStarts_.capacity()));
    extremes_.reserveNext();
    xs_.append(x);
    try {
        ys_.append(y);
    } catch (...) {
        xs_.removeLast();
        throw;
    }
    if (startsRun) runStarts_.push_back(size() - 1);
    extremes_.add(y);

    if (size() == 1) {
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
    return run + 1 < runStarts_.size() ? runStarts_[run + 1] : size();
}

std::size_t PointSeries::runEndOf(std::size_t i) const {
    const auto next = std::upper_bound(runStarts_.begin(), runStarts_.end(), i);
    return next == runStarts_.end() ? size() : *next;
}

RunningFigures PointSeries::figures(double min, double max, double sum) const {
    if (empty()) return {};
    return {min, max, sum / static_cast<double>(size())};
}
