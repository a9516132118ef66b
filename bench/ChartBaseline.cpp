#include "bench/ChartBaseline.h"

#include "chart/ChartChannel.h"
#include "chart/PointSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

void AppendMerged(std::vector<IndexSpan>& spans, IndexSpan span) {
    if (!spans.empty() && span.first <= spans.back().last) {
        spans.back().last = std::max(spans.back().last, span.last);
        return;
    }
    spans.push_back(span);
}

bool JumpCrosses(const BaselineSeries& points, std::size_t from, double low, double high) {
    const double a = points.x(from);
    const double b = points.x(from + 1);
    return std::min(a, b) <= high && std::max(a, b) >= low;
}

std::vector<IndexSpan> VisibleSpans(const BaselineSeries& points, double low, double high,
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

// Collapses the points of each pixel column into one vertical segment. A column's segment
// also reaches the last value of the column before it when that is its neighbour, so the
// trace stays joined without a link for every column. This loop sees every visible point,
// so it keeps Y as values, maps only each column's lowest and highest, and keeps its
// running figures in locals.
void AddEnvelope(const BaselineSeries& points, const IndexSpan& span, const ScaleMap& x,
                 const ScaleMap& y, const QRectF& guard, TraceGeometry& geometry) {
    const double* xs = points.xs().data();
    const double* ys = points.ys().data();
    bool joined = false; // to the column before
    double previousColumn = 0, previousPx = 0, previousValue = 0;
    std::size_t i = span.first;
    while (i <= span.last) {
        const double px = x.toPixel(xs[i]);
        const double value = ys[i];
        if (!std::isfinite(px) || !std::isfinite(value)) {
            joined = false;
            ++i;
            continue;
        }
        const double column = ColumnOf(px);
        double low = value, high = value;
        if (joined && std::abs(column - previousColumn) == 1) {
            low = std::min(low, previousValue);
            high = std::max(high, previousValue);
        } else if (joined) {
            if (const auto link = ClipToBox({previousPx, y.toPixel(previousValue)},
                                            {px, y.toPixel(value)}, guard))
                geometry.links.push_back(*link);
        }

        double lastPx = px, lastValue = value;
        const double columnEnd = column + 1;
        for (++i; i <= span.last; ++i) {
            const double nextPx = x.toPixel(xs[i]);
            const double next = ys[i];
            if (!(nextPx >= column && nextPx < columnEnd) || !std::isfinite(next)) break;
            low = std::min(low, next);
            high = std::max(high, next);
            lastPx = nextPx;
            lastValue = next;
        }

        const double centre = column + 0.5;
        if (centre >= guard.left() && centre <= guard.right()) {
            const double a = std::clamp(y.toPixel(low), guard.top(), guard.bottom());
            const double b = std::clamp(y.toPixel(high), guard.top(), guard.bottom());
            geometry.columns.push_back(QLineF(centre, std::min(a, b), centre, std::max(a, b)));
        }
        joined = true;
        previousColumn = column;
        previousPx = lastPx;
        previousValue = lastValue;
    }
}

} // namespace

TraceGeometry BaselineTraceGeometryOf(const BaselineSeries& points, const Channel& channel,
                                      const ScaleMap& x, const ScaleMap& y, const QRectF& plot) {
    TraceGeometry geometry;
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

void BaselineSeries::append(double x, double y) {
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

std::size_t BaselineSeries::runEnd(std::size_t run) const {
    return run + 1 < runStarts_.size() ? runStarts_[run + 1] : xs_.size();
}
