#pragma once

#include "chart/ChartChannel.h"
#include "chart/ScaleMap.h"
#include "chart/TraceGeometry.h"

#include <QColor>
#include <QRect>

class QPainter;

// Two drawings of a trace that look at every point in view, for the chart's own drawing to
// be compared against.

// The dense trace as it was found by looking at each point in view in turn: one vertical
// segment per pixel column from the lowest to the highest value, reaching the last value
// of the column before when that is its neighbour, and a straight link where the trace
// jumps to a column that is not. The chart's trace, taken from its block extremes, must
// match it to the pixel.
TraceGeometry EveryPointEnvelope(const Channel& channel, const ScaleMap& x, const ScaleMap& y,
                                 const QRect& plot);

// A straight line, one pixel wide and not antialiased, from every point in view to the
// next, clipped to `plot`: the trace as drawing every point would show it.
void DrawEverySegment(QPainter& painter, const PointSeries& points, const ScaleMap& x,
                      const ScaleMap& y, const QRect& plot, const QColor& colour);
