#include "chart/StrokeInStrips.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Narrow enough that a row's cells stay few, wide enough that the segments stroked twice
// (those crossing a strip's edge) stay a small share.
constexpr int kStripWidth = 48;

// One drawn segment of the path: its elements from the start point on, and the span of its
// control points, which holds the whole curve.
struct Segment {
    int first = 0;
    int last = 0;
    double left = 0;
    double right = 0;
};

std::vector<Segment> SegmentsOf(const QPainterPath& path) {
    std::vector<Segment> segments;
    const int count = path.elementCount();
    for (int i = 1; i < count; ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isMoveTo() || element.type == QPainterPath::CurveToDataElement) continue;
        Segment segment{i - 1, element.isCurveTo() ? i + 2 : i, path.elementAt(i - 1).x,
                        path.elementAt(i - 1).x};
        for (int k = i; k <= segment.last; ++k) {
            segment.left = std::min(segment.left, path.elementAt(k).x);
            segment.right = std::max(segment.right, path.elementAt(k).x);
        }
        segments.push_back(segment);
    }
    return segments;
}

// The segments within [left, right], each run of neighbours as one subpath, with the very
// elements of the whole path.
void CollectPart(const QPainterPath& path, const std::vector<Segment>& segments, double left,
                 double right, QPainterPath& part) {
    part.clear();
    int previousLast = -1;
    for (const Segment& segment : segments) {
        if (segment.right < left || segment.left > right) continue;
        if (segment.first != previousLast) {
            const QPainterPath::Element& start = path.elementAt(segment.first);
            part.moveTo(start.x, start.y);
        }
        for (int k = segment.first + 1; k <= segment.last;) {
            const QPainterPath::Element& element = path.elementAt(k);
            if (element.isCurveTo()) {
                const QPainterPath::Element& second = path.elementAt(k + 1);
                const QPainterPath::Element& end = path.elementAt(k + 2);
                part.cubicTo(element.x, element.y, second.x, second.y, end.x, end.y);
                k += 3;
            } else {
                part.lineTo(element.x, element.y);
                ++k;
            }
        }
        previousLast = segment.last;
    }
}

// A pen of a pixel or less is drawn by Qt's cosmetic line stroker instead, which begins its
// antialiased lines afresh at a clip's edge: it keeps to no row lists, and needs no strips.
bool StripsHoldOn(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    return !painter.pen().isCosmetic() && painter.pen().widthF() > 1 && painter.paintEngine() &&
           painter.paintEngine()->type() == QPaintEngine::Raster &&
           transform.type() <= QTransform::TxTranslate &&
           transform.dx() == std::round(transform.dx()) &&
           transform.dy() == std::round(transform.dy());
}

} // namespace

void StrokeInStrips(QPainter& painter, const QPainterPath& path, const QRect& clip, double reach) {
    if (clip.width() <= 2 * kStripWidth || !StripsHoldOn(painter)) {
        painter.setClipRect(clip);
        painter.drawPath(path);
        return;
    }
    const std::vector<Segment> segments = SegmentsOf(path);
    QPainterPath part;
    for (int left = clip.left(); left <= clip.right(); left += kStripWidth) {
        const QRect strip = clip.intersected(QRect(left, clip.top(), kStripWidth, clip.height()));
        CollectPart(path, segments, strip.left() - reach, strip.right() + 1 + reach, part);
        if (part.isEmpty()) continue;
        painter.setClipRect(strip);
        painter.drawPath(part);
    }
    painter.setClipRect(clip);
}
