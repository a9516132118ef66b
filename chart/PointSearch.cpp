#include "chart/PointSearch.h"

#include <algorithm>
#include <cmath>

namespace {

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
    const std::vector<double>& xs = points.xs();
    const std::vector<std::size_t>& runs = points.runStarts();
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::size_t start = runs[run];
        const std::size_t end = points.runEnd(run);
        if (run > 0 && JumpCrosses(points, start - 1, low, high))
            AppendMerged(spans, {start - 1, start});

        // [inside, beyond) are the points within low .. high.
        const auto begin = xs.begin();
        const std::size_t inside = std::lower_bound(begin + start, begin + end, low) - begin;
        const std::size_t beyond = std::upper_bound(begin + inside, begin + end, high) - begin;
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
    const std::vector<double>& xs = points.xs();
    const std::vector<std::size_t>& runs = points.runStarts();
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::size_t start = runs[run];
        const std::size_t end = points.runEnd(run);
        const std::size_t at =
            std::lower_bound(xs.begin() + start, xs.begin() + end, x) - xs.begin();
        if (at > start) consider(at - 1);
        if (at < end) consider(at);
    }
    return nearest;
}
