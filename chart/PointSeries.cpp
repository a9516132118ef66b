#include "chart/PointSeries.h"

#include <algorithm>

void PointSeries::append(double x, double y) {
    // Everything that can fail (room for the run start and the extremes, then X, then Y)
    // comes before anything that cannot, and a failed Y takes its X back out.
    const bool startsRun = empty() || !(x >= lastX_);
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
    lastX_ = x;
    takeFigures(x, y, size() == 1);
}

void PointSeries::takeFigures(double x, double y, bool firstPoint) {
    if (firstPoint) {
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

void PointSeries::appendSamples(double firstX, std::span<const float> ys) {
    for (std::size_t done = 0; done < ys.size();) {
        const double x = firstX + static_cast<double>(done);
        const std::size_t count = std::min(xs_.roomInChunk(), ys.size() - done);
        if (XValues::AreWholeSteps(x, count)) {
            appendSteps(x, ys.subspan(done, count));
            done += count;
        } else {
            append(x, static_cast<double>(ys[done]));
            ++done;
        }
    }
}

void PointSeries::appendSteps(double firstX, std::span<const float> ys) {
    // As append: what can fail comes first, and a failed Y takes its X back out.
    const bool startsRun = empty() || !(firstX >= lastX_);
    if (startsRun && runStarts_.size() == runStarts_.capacity())
        runStarts_.reserve(std::max<std::size_t>(4, 2 * runStarts_.capacity()));
    extremes_.reserveFor(ys.size());
    xs_.appendSteps(firstX, ys.size());
    try {
        ys_.appendFloats(ys);
    } catch (...) {
        for (std::size_t k = 0; k < ys.size(); ++k)
            xs_.removeLast();
        throw;
    }
    const std::size_t first = size() - ys.size();
    // Each X is one more than the one before: only the first can start a run.
    if (startsRun) runStarts_.push_back(first);
    extremes_.add(ys);
    lastX_ = firstX + static_cast<double>(ys.size() - 1);
    // Value by value, in order, so that the sums round as append's do.
    for (std::size_t k = 0; k < ys.size(); ++k)
        takeFigures(firstX + static_cast<double>(k), ys[k], first + k == 0);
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
