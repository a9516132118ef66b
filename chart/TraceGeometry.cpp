#include "chart/TraceGeometry.h"

#include "chart/ChartChannel.h"
#include "chart/PointSearch.h"
#include "chart/PointSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Beyond this many visible points per pixel column single segments are no longer seen.
constexpr double kDensePointsPerColumn = 4;

bool IsFinite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Liang-Barsky: the part of a..b inside `box`, if any.
std::optional<QLineF> ClipToBox(QPointF a, QPointF b, const QRectF& box) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double enter = 0;
    double leave = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                         box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave) return std::nullopt;
    }
    return QLineF(a.x() + enter * dx, a.y() + enter * dy, a.x() + leave * dx, a.y() + leave * dy);
}

class PathBuilder {
public:
    PathBuilder(QPainterPath& path, const QRectF& guard) : path_(path), guard_(guard) {}

    void line(QPointF a, QPointF b) {
        const auto clipped = ClipToBox(a, b, guard_);
        if (!clipped) {
            end_.reset();
            return;
        }
        moveIfNeeded(clipped->p1());
        path_.lineTo(clipped->p2());
        end_ = clipped->p2();
    }

    // A Catmull-Rom segment from p1 to p2, shaped by their neighbours p0 and p3. Works for
    // X in any order; where any of the four lies outside the guard band the segment is drawn
    // straight, clipped, instead.
    void curve(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
        if (!guard_.contains(p0) || !guard_.contains(p1) || !guard_.contains(p2) ||
            !guard_.contains(p3)) {
            line(p1, p2);
            return;
        }
        moveIfNeeded(p1);
        path_.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
        end_ = p2;
    }

    void breakLine() { end_.reset(); }

private:
    void moveIfNeeded(QPointF start) {
        if (!end_ || *end_ != start) path_.moveTo(start);
    }

    QPainterPath& path_;
    QRectF guard_;
    std::optional<QPointF> end_;
};

void TraceSpan(const std::vector<QPointF>& points, bool smooth, PathBuilder& builder) {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!IsFinite(points[i]) || !IsFinite(points[i + 1])) {
            builder.breakLine();
            continue;
        }
        if (!smooth) {
            builder.line(points[i], points[i + 1]);
            continue;
        }
        const QPointF& before = i > 0 && IsFinite(points[i - 1]) ? points[i - 1] : points[i];
        const QPointF& after = i + 2 < n && IsFinite(points[i + 2]) ? points[i + 2] : points[i + 1];
        builder.curve(before, points[i], points[i + 1], after);
    }
    builder.breakLine();
}

double ColumnOf(double px) {
    // Truncation is floor for the usual non-negative pixels and much cheaper.
    return px >= 0 && px < 1e15 ? static_cast<double>(static_cast<std::int64_t>(px))
                                : std::floor(px);
}

// Whether the map's pixels never decrease as X grows, for every X (NaN aside): then the
// pixels of an ascending run do not decrease either, and its points in one pixel column
// sit together and can be found by bisection.
bool KeepsOrder(const ScaleMap& x) {
    return x.pixelsPerUnit() > 0 && std::isfinite(x.pixelsPerUnit()) && std::isfinite(x.toPixel(0));
}

// One past the last of the points from..end-1 (one ascending run or part of it) whose pixel
// lies in column .. columnEnd, taken from `from` on: galloping and then bisecting, so a
// column's points cost a few steps however many there are.
std::size_t ColumnEndInRun(const PointSeries& points, const ScaleMap& x, std::size_t from,
                           std::size_t end, double column, bool ordered) {
    const double columnEnd = column + 1;
    const auto inColumn = [&](std::size_t i) {
        const double px = x.toPixel(points.x(i));
        return px >= column && px < columnEnd;
    };
    if (!ordered) {
        // Any map at all: the pixels may not follow X, so every point is looked at.
        while (from < end && inColumn(from))
            ++from;
        return from;
    }
    if (from >= end || !inColumn(from)) return from;
    std::size_t inside = from;
    std::size_t step = 1;
    while (step < end - inside && inColumn(inside + step)) {
        inside += step;
        step *= 2;
    }
    std::size_t outside = std::min(inside + step, end);
    while (outside - inside > 1) {
        const std::size_t middle = inside + (outside - inside) / 2;
        (inColumn(middle) ? inside : outside) = middle;
    }
    return outside;
}

// Collapses the points of each pixel column into one vertical segment from their lowest to
// their highest value. A column's segment also reaches the last value of the column before
// it when that is its neighbour, so the trace stays joined without a link for every column;
// a jump to a column that is not the neighbour (X going back, or a gap) is a straight link.
//
// The picture is exactly the one from looking at every point in turn, but a column's points
// are found by bisecting X within each ascending run, and their extremes come from the
// series' block extremes, so the cost follows the pixel columns, not the points.
void AddEnvelope(const PointSeries& points, const IndexSpan& span, const ScaleMap& x,
                 const ScaleMap& y, const QRectF& guard, TraceGeometry& geometry) {
    const bool ordered = KeepsOrder(x);
    const std::size_t stop = span.last + 1;
    bool joined = false; // to the column before
    double previousColumn = 0, previousPx = 0, previousValue = 0;
    std::size_t i = span.first;
    while (i < stop) {
        const double px = x.toPixel(points.x(i));
        const double value = points.y(i);
        if (!std::isfinite(px) || !std::isfinite(value)) {
            joined = false;
            ++i;
            continue;
        }
        const double column = ColumnOf(px);
        Extremes extremes{value, value};
        if (joined && std::abs(column - previousColumn) == 1) {
            extremes.take(previousValue);
        } else if (joined) {
            if (const auto link = ClipToBox({previousPx, y.toPixel(previousValue)},
                                            {px, y.toPixel(value)}, guard))
                geometry.links.push_back(*link);
        }

        // The column's points: the rest of this run that falls in it, then, where X goes
        // back into the same column, the next run's, and so on; up to a value that is not
        // finite, which breaks the trace.
        std::size_t next = i + 1;
        while (next < stop) {
            const std::size_t runEnd = std::min(points.runEndOf(next), stop);
            const std::size_t beyond = ColumnEndInRun(points, x, next, runEnd, column, ordered);
            const BlockExtremes::Result found = points.yExtremes(next, beyond);
            extremes.take(found.extremes);
            next = found.end;
            if (next < runEnd) break;
        }
        const std::size_t last = next - 1;

        const double centre = column + 0.5;
        if (centre >= guard.left() && centre <= guard.right()) {
            const double a = std::clamp(y.toPixel(extremes.low), guard.top(), guard.bottom());
            const double b = std::clamp(y.toPixel(extremes.high), guard.top(), guard.bottom());
            geometry.columns.push_back(QLineF(centre, std::min(a, b), centre, std::max(a, b)));
        }
        joined = true;
        previousColumn = column;
        previousPx = x.toPixel(points.x(last));
        previousValue = points.y(last);
        i = next;
    }
}

} // namespace

TraceGeometry TraceGeometryOf(const Channel& channel, const ScaleMap& x, const ScaleMap& y,
                              const QRectF& plot) {
    TraceGeometry geometry;
    const PointSeries& points = channel.points;
    if (points.size() < 2 || plot.width() <= 0) return geometry;

    const bool smooth = channel.interpolation == Interpolation::CubicSpline;
    const double low = x.toValue(plot.left());
    const double high = x.toValue(plot.right());
    const std::vector<IndexSpan> spans =
        VisibleSpans(points, std::min(low, high), std::max(low, high), smooth ? 2 : 1);

    std::size_t visible = 0;
    for (const IndexSpan& span : spans)
        visible += span.last - span.first + 1;
    const QRectF guard = plot.adjusted(-plot.width(), -plot.height(), plot.width(), plot.height());
    const auto pixel = [&](std::size_t i) {
        return QPointF(x.toPixel(points.x(i)), y.toPixel(points.y(i)));
    };

    if (visible > kDensePointsPerColumn * plot.width()) {
        for (const IndexSpan& span : spans)
            AddEnvelope(points, span, x, y, guard, geometry);
        return geometry;
    }

    PathBuilder builder(geometry.path, guard);
    std::vector<QPointF> pixels;
    for (const IndexSpan& span : spans) {
        pixels.clear();
        for (std::size_t i = span.first; i <= span.last; ++i)
            pixels.push_back(pixel(i));
        TraceSpan(pixels, smooth, builder);
    }
    return geometry;
}
