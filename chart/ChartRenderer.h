#pragma once

#include "chart/ChartLayout.h"

#include <QRect>

class ChartModel;
class QPainter;
struct Channel;
struct TraceGeometry;

// Draws the whole chart as laid out, except the toolbar's buttons: the same code serves the
// screen, pictures, the clipboard and the printer.
void PaintChart(QPainter& painter, const ChartModel& chart, const ChartLayout& layout);

// One channel's trace, as TraceGeometryOf gives it, in the channel's colour and width and
// clipped to `plot`: how PaintChart draws each visible channel.
void PaintTrace(QPainter& painter, const Channel& channel, const TraceGeometry& geometry,
                const QRect& plot);
