#pragma once

#include "chart/AxisTicks.h"
#include "chart/ScaleMap.h"

#include <QRect>
#include <QString>

#include <vector>

class ChartModel;

// Where each part of the chart goes for a given frame. Computed afresh for every paint and
// every mouse event, so it always matches the current titles, ranges and legend.
struct AxisBand {
    int index = 0; // into the model's X or Y axes
    QRect rect;    // axis line, ticks, labels and title
};

struct LegendRow {
    int channel = 0;
    QRect line; // where the sample of the trace goes
    QRect text;
};

struct ChartLayout {
    QRect frame;   // the whole chart, bevel included
    QRect toolbar; // empty when the chart is drawn without its toolbar
    QRect title;
    QRect plot;
    QRect legend;
    std::vector<AxisBand> xAxes; // under the plot, the first axis nearest
    std::vector<AxisBand> yAxes; // left of the plot, the first axis nearest
    std::vector<LegendRow> legendRows;
};

inline constexpr int kBevelWidth = 2;
inline constexpr int kTickLength = 5;

ChartLayout LayOutChart(const ChartModel& chart, const QRect& frame, int toolbarHeight);

// The major ticks an axis shows along `lengthPixels` of plot; X labels need more room than Y.
AxisTicks TicksAlong(const Axis& axis, int lengthPixels, bool horizontal);
QString TickLabel(double value, int decimals);

// Value-to-pixel maps of an axis across or up the plot area.
inline ScaleMap XScaleOf(const Axis& axis, const QRect& plot) {
    return ScaleMap(axis, plot.left(), plot.left() + plot.width());
}
inline ScaleMap YScaleOf(const Axis& axis, const QRect& plot) {
    return ScaleMap(axis, plot.top() + plot.height(), plot.top());
}
