#pragma once

#include "chart/BlockExtremes.h"
#include "chart/XValues.h"
#include "chart/YValues.h"

#include <cstddef>
#include <span>
#include <vector>

// Running figures over every value a series has been given.
struct RunningFigures {
    double min = 0;
    double max = 0;
    double mean = 0;
};

// The points of one channel, kept in the order they were added: never sorted, replaced or
// dropped, and each X and Y given back exactly as it was added. For the usual points, X the
// sample number and Y a reading (a float), a point costs a little over 4 bytes: see XValues
// and YValues. Any other point is kept exactly too, in about the 16 bytes of two doubles.
//
// X usually ascends (sample numbers), but a reload or a wrapped counter starts again lower.
// The series therefore remembers where each ascending run begins, so a search by X can
// bisect each run instead of scanning every point. It also keeps the extremes of Y per
// block of points (BlockExtremes), so a trace of millions of points is drawn from its
// pixel columns' extremes without visiting every point.
class PointSeries {
public:
    // Strong guarantee: when it throws (out of memory), the series is as it was.
    void append(double x, double y);
    // Appends (firstX, ys[0]), (firstX + 1, ys[1]), ... (X computed as firstX + i): the series
    // that appending each in turn makes, to the bit, at a small part of the cost. A replot's
    // sample numbers go a chunk of points at a time. When it throws (out of memory), the points
    // before the one it was adding, or the chunk it was filling, stay; size() says how many.
    void appendSamples(double firstX, std::span<const float> ys);

    std::size_t size() const { return xs_.size(); }
    bool empty() const { return xs_.size() == 0; }
    double x(std::size_t i) const { return xs_[i]; }
    double y(std::size_t i) const { return ys_[i]; }

    // Start index of each run in which X never decreases; the first is 0 once a point exists.
    const std::vector<std::size_t>& runStarts() const { return runStarts_; }
    std::size_t runEnd(std::size_t run) const;
    // One past the last point of the run that holds point `i`.
    std::size_t runEndOf(std::size_t i) const;

    // The lowest and highest Y of the points from..to-1, up to the first Y that is not
    // finite: see BlockExtremes::over.
    BlockExtremes::Result yExtremes(std::size_t from, std::size_t to) const {
        return extremes_.over(ys_, from, to);
    }

    RunningFigures xFigures() const { return figures(xMin_, xMax_, xSum_); }
    RunningFigures yFigures() const { return figures(yMin_, yMax_, ySum_); }

private:
    RunningFigures figures(double min, double max, double sum) const;
    // Whole steps of X within the room of one chunk. Strong guarantee.
    void appendSteps(double firstX, std::span<const float> ys);
    void takeFigures(double x, double y, bool firstPoint);

    XValues xs_;
    YValues ys_;
    BlockExtremes extremes_;
    std::vector<std::size_t> runStarts_;
    double lastX_ = 0; // the last point's X, which a new point's X is compared with
    double xMin_ = 0, xMax_ = 0, xSum_ = 0;
    double yMin_ = 0, yMax_ = 0, ySum_ = 0;
};
