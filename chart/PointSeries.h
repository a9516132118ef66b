#pragma once

#include <cstddef>
#include <vector>

// Running figures over every value a series has been given.
struct RunningFigures {
    double min = 0;
    double max = 0;
    double mean = 0;
};

// The points of one channel, kept in the order they were added: never sorted, replaced or
// dropped. X and Y sit in two plain arrays so a million points cost 16 bytes each (plus the
// arrays' growth room).
//
// X usually ascends (sample numbers), but a reload or a wrapped counter starts again lower.
// The series therefore remembers where each ascending run begins, so a search by X can
// bisect each run instead of scanning every point.
class PointSeries {
public:
    void append(double x, double y);

    std::size_t size() const { return xs_.size(); }
    bool empty() const { return xs_.empty(); }
    double x(std::size_t i) const { return xs_[i]; }
    double y(std::size_t i) const { return ys_[i]; }
    const std::vector<double>& xs() const { return xs_; }
    const std::vector<double>& ys() const { return ys_; }

    // Start index of each run in which X never decreases; the first is 0 once a point exists.
    const std::vector<std::size_t>& runStarts() const { return runStarts_; }
    std::size_t runEnd(std::size_t run) const;

    RunningFigures xFigures() const { return figures(xMin_, xMax_, xSum_); }
    RunningFigures yFigures() const { return figures(yMin_, yMax_, ySum_); }

private:
    RunningFigures figures(double min, double max, double sum) const;

    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<std::size_t> runStarts_;
    double xMin_ = 0, xMax_ = 0, xSum_ = 0;
    double yMin_ = 0, yMax_ = 0, ySum_ = 0;
};
