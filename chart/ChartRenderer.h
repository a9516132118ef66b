#pragma once

#include "chart/ChartLayout.h"

#include <QRect>
#include <QRegion>

class ChartModel;
class QPainter;
struct Channel;
struct TraceGeometry;
class TickLabelPictures;

// Draws the whole chart as laid out, except the toolbar's buttons: the same code serves the
// screen, pictures, the clipboard and the printer.
void PaintChart(QPainter& painter, const ChartModel& chart, const ChartLayout& layout);

// The chart in two layers, for a view that repaints at every reading: the frame, all that
// stays while only the X axes' ranges and the points change (background, titles, the Y axes,
// the grid's Y lines, the legend), and the moving parts over it (the grid's X lines, the
// traces, the X axes' ticks and labels, the cursor). Drawn one over the other they give
// PaintChart's very pixels wherever MovingPartsClearOfFrame holds, which it does unless
// fonts or sizes push the moving parts under what PaintChart draws after them. With `labels`
// the X axes' labels come from its kept pictures (see TickLabelPictures).
void PaintChartFrame(QPainter& painter, const ChartModel& chart, const ChartLayout& layout);
void PaintChartMovingParts(QPainter& painter, const ChartModel& chart, const ChartLayout& layout,
                           TickLabelPictures* labels = nullptr);
bool MovingPartsClearOfFrame(const ChartModel& chart, const ChartLayout& layout);
// All the moving parts may draw on.
QRegion MovingPartsArea(const ChartModel& chart, const ChartLayout& layout);

// One channel's trace, as TraceGeometryOf gives it, in the channel's colour and width and
// clipped to `plot`: how PaintChart draws each visible channel.
void PaintTrace(QPainter& painter, const Channel& channel, const TraceGeometry& geometry,
                const QRect& plot);
