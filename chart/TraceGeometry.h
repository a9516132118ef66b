#pragma once

#include "chart/ScaleMap.h"

#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QVector>

struct Channel;

// A channel's trace in pixels, ready to stroke: a path through the points where they are
// few enough to see one by one, or, where many share a pixel column, each column's span from
// lowest to highest as a separate vertical segment, plus straight links where the trace
// leaves a column for one that is not its neighbour. (One antialiased path through a million
// points takes far longer to stroke.)
struct TraceGeometry {
    QPainterPath path;
    QVector<QLineF> columns; // vertical: x1 == x2, y1 <= y2
    QVector<QLineF> links;
};

// Only points that can show within the X axis's range are looked at, and where they are
// dense, only a few per pixel column: the cost follows the plot's width, not the points held.
// Every segment is kept
// within a guard band around `plot`, so a point far off-screen cannot push coordinates out
// of what the rasteriser handles; the caller clips to `plot` itself.
TraceGeometry TraceGeometryOf(const Channel& channel, const ScaleMap& x, const ScaleMap& y,
                              const QRectF& plot);
