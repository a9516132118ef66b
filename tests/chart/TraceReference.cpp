#include "tests/chart/TraceReference.h"

#include "chart/PointSearch.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Curves keep two neighbours beyond each edge of the view, straight lines one.
std::vector<IndexSpan> SpansInView(const PointSeries& points, const ScaleMap& x, const QRect& plot,
                                   std::size_t margin) {
    const double low = x.toValue(plot.left());
    const double high = x.toValue(plot.left() + plot.width());
    return VisibleSpans(points, std::min(low, high), std::max(low, high), margin);
}

// Liang-Barsky, as the chart clips its links.
bool Clip(QPointF& a, QPointF& b, const QRectF& box) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double enter = 0;
    double leave = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                         box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave) return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + enter * dx, start.y() + enter * dy);
    b = QPointF(start.x() + leave * dx, start.y() + leave * dy);
    return true;
}

} // namespace

TraceGeometry EveryPointEnvelope(const Channel& channel, const ScaleMap& x, const ScaleMap& y,
                                 const QRect& plot) {
    TraceGeometry geometry;
    const PointSeries& points = channel.points;
    const std::size_t margin = channel.interpolation == Interpolation::CubicSpline ? 2 : 1;
    const QRectF area(plot);
    const QRectF guard = area.adjusted(-area.width(), -area.height(), area.width(), area.height());
    for (const IndexSpan& span : SpansInView(points, x, plot, margin)) {
        bool joined = false;
        double previousColumn = 0, previousPx = 0, previousValue = 0;
        std::size_t i = span.first;
        while (i <= span.last) {
            const double px = x.toPixel(points.x(i));
            const double value = points.y(i);
            if (!std::isfinite(px) || !std::isfinite(value)) {
                joined = false;
                ++i;
                continue;
            }
            const double column = std::floor(px);
            double low = value, high = value;
            if (joined && std::abs(column - previousColumn) == 1) {
                low = std::min(low, previousValue);
                high = std::max(high, previousValue);
            } else if (joined) {
                QPointF a(previousPx, y.toPixel(previousValue));
                QPointF b(px, y.toPixel(value));
                if (Clip(a, b, guard)) geometry.links.push_back(QLineF(a, b));
            }
            double lastPx = px, lastValue = value;
            for (++i; i <= span.last; ++i) {
                const double nextPx = x.toPixel(points.x(i));
                const double next = points.y(i);
                if (!(nextPx >= column && nextPx < column + 1) || !std::isfinite(next)) break;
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
    return geometry;
}

void DrawEverySegment(QPainter& painter, const PointSeries& points, const ScaleMap& x,
                      const ScaleMap& y, const QRect& plot, const QColor& colour) {
    const QRectF area(plot);
    const QRectF guard = area.adjusted(-area.width(), -area.height(), area.width(), area.height());
    QVector<QLineF> lines;
    for (const IndexSpan& span : SpansInView(points, x, plot, 1)) {
        for (std::size_t i = span.first; i < span.last; ++i) {
            QPointF a(x.toPixel(points.x(i)), y.toPixel(points.y(i)));
            QPointF b(x.toPixel(points.x(i + 1)), y.toPixel(points.y(i + 1)));
            const bool finite = std::isfinite(a.x()) && std::isfinite(a.y()) &&
                                std::isfinite(b.x()) && std::isfinite(b.y());
            if (finite && Clip(a, b, guard)) lines.push_back(QLineF(a, b));
        }
    }
    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1));
    painter.drawLines(lines);
    painter.restore();
}
