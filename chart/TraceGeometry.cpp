#include "TraceGeometry.h"

#include "ChartChannel.h"
#include "PointSearch.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Beyond this many visible points per pixel column single segments are no longer seen.
constexpr double DensePointsPerColumn = 4;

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

// Collapses the points of each pixel column into one vertical line and links consecutive
// columns, which looks the same as the full trace at this density.
class ColumnEnvelope {
public:
    ColumnEnvelope(QVector<QLineF>& lines, const QRectF& guard) : lines_(lines), guard_(guard) {}

    void add(QPointF p) {
        if (!IsFinite(p)) {
            flush();
            open_ = false;
            return;
        }
        const double column = std::floor(p.x());
        if (open_ && column == column_) {
            low_ = std::min(low_, p.y());
            high_ = std::max(high_, p.y());
            last_ = p;
            return;
        }
        if (open_) {
            flush();
            addLine(last_, p);
        }
        open_ = true;
        column_ = column;
        first_ = last_ = p;
        low_ = high_ = p.y();
    }

    void finish() {
        flush();
        open_ = false;
    }

private:
    void flush() {
        if (open_ && high_ > low_) addLine({first_.x(), low_}, {first_.x(), high_});
    }

    void addLine(QPointF a, QPointF b) {
        if (const auto clipped = ClipToBox(a, b, guard_)) lines_.push_back(*clipped);
    }

    QVector<QLineF>& lines_;
    QRectF guard_;
    bool open_ = false;
    double column_ = 0;
    QPointF first_;
    QPointF last_;
    double low_ = 0;
    double high_ = 0;
};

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

    if (visible > DensePointsPerColumn * plot.width()) {
        ColumnEnvelope envelope(geometry.lines, guard);
        for (const IndexSpan& span : spans) {
            for (std::size_t i = span.first; i <= span.last; ++i)
                envelope.add(pixel(i));
            envelope.finish();
        }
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
