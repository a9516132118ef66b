#pragma once

#include "chart/PointSeries.h"

#include <cstddef>
#include <optional>
#include <vector>

// Consecutive point indices first..last (inclusive) whose trace is drawn as one piece.
struct IndexSpan {
    std::size_t first = 0;
    std::size_t last = 0;

    friend bool operator==(const IndexSpan&, const IndexSpan&) = default;
};

// The pieces of a trace that can show in the X range low .. high, in the order the points
// were added. Each ascending run is bisected, so the cost follows the number of runs and of
// visible points, not the number held. `margin` neighbours are kept on each side of what
// lies inside, so segments (1) and curves (2) that cross the edge are drawn whole. The jump
// back from one run to the next is kept when it crosses the range.
std::vector<IndexSpan> VisibleSpans(const PointSeries& points, double low, double high,
                                    std::size_t margin);

// The index of a point whose X lies nearest to x (from the latest run on a tie); nullopt
// when no point has a usable X.
std::optional<std::size_t> NearestByX(const PointSeries& points, double x);
