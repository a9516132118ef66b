#include "chart/PointSearch.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace {

// Bisections over the points first..end-1 by X, as std::lower_bound and std::upper_bound
// over an array of X would do.
std::size_t FirstNotBelow(const PointSeries& points, std::size_t first, std::size_t end,
                          double value) {
    const auto indices = std::views::iota(first, end);
    const auto at =
        std::ranges::lower_bound(indices, value, {}, [&](std::size_t i) { return points.x(i); });
    return first + static_cast<std::size_t>(at - indices.begin());
}

std::size_t FirstAbove(const PointSeries& points, std::size_t first, std::size_t end,
                       double value) {
    const auto indices = std::views::iota(first, end);
    const auto at =
        std::ranges::upper_bound(indices, value, {}, [&](std::size_t i) { return points.x(i); });
    return first + static_cast<std::size_t>(at - indices.begin());
}

void AppendMerged(std::vector<IndexSpan>& spans, IndexSpan span) {
    if (!spans.empty() && span.first <= spans.back().last) {
        spans.back().last = std::max(spans.back().last, span.last);
        return;
    }
    spans.push_back(span);
}

bool JumpCrosses(const PointSeries& points, std::size_t from, double low, double high) {
    const double a = points.x(from);
    const double b = points.x(from + 1);
    return std::min(a, b) <= high && std::max(a, b) >= low;
}

} // namespace

std::vector<IndexSpan> VisibleSpans(const PointSeries& points, double low, double high,
                                    std::size_t margin) {
    std::vector<IndexSpan> spans;
    const std::vector<std::size_t>& runs = points.runStarts();
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::size_t start = runs[run];
        const std::size_t end = points.runEnd(run);
        if (run > 0 && JumpCrosses(points, start - 1, low, high))
            AppendMerged(spans, {start - 1, start});

        // [inside, beyond) are the points within low .. high.
        const std::size_t inside = FirstNotBelow(points, start, end, low);
        const std::size_t beyond = FirstAbove(points, inside, end, high);
        const bool straddles = inside == beyond && inside > start && inside < end;
        if (inside == beyond && !straddles) continue;

        const std::size_t wanted = std::max<std::size_t>(margin, 1);
        const std::size_t first = inside - std::min(wanted, inside - start);
        const std::size_t last = (beyond - 1) + std::min(wanted, end - beyond);
        AppendMerged(spans, {first, last});
    }
    return spans;
}

std::optional<std::size_t> NearestByX(const PointSeries& points, double x) {
    std::optional<std::size_t> nearest;
    double nearestDistance = 0;
    const auto consider = [&](std::size_t i) {
        const double distance = std::abs(points.x(i) - x);
        if (std::isnan(distance)) return;
        if (!nearest || distance <= nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    };
    const std::vector<std::size_t>& runs = points.runStarts();
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::size_t start = runs[run];
        const std::size_t end = points.runEnd(run);
        const std::size_t at = FirstNotBelow(points, start, end, x);
        if (at > start) consider(at - 1);
        if (at < end) consider(at);
    }
    return nearest;
}
