#pragma once

#include "chart/ChartAxis.h"
#include "chart/ChartLayout.h"
#include "chart/ChartModel.h"
#include "chart/TickLabelPictures.h"

#include <QImage>
#include <QRegion>

#include <string>
#include <vector>

class QPainter;

// Everything the chart's layout and frame (PaintChartFrame) are made from. The X axes' ranges
// and the points are not in it: they only move the parts drawn over the frame.
struct ChartFrameKey {
    struct LegendEntry {
        std::string title;
        Color color;
        int lineWidth = 1;
        bool inLegend = true;

        friend bool operator==(const LegendEntry&, const LegendEntry&) = default;
    };

    QRect frame;
    int toolbarHeight = 0;
    std::string title;
    ChartLook look;
    ChartGrid grid;
    std::vector<Axis> xAxes;
    std::vector<Axis> yAxes;
    std::vector<LegendEntry> legend;

    friend bool operator==(const ChartFrameKey&, const ChartFrameKey&) = default;
};

ChartFrameKey FrameKeyOf(const ChartModel& chart, const QRect& frame, int toolbarHeight);

// Paints the chart as PaintChart does, to the same pixels, from a picture of its frame kept
// until the frame changes (size, style, titles, the Y range): a reading that scrolls the X
// axis then redraws only the moving parts, their labels from kept pictures. Where the layers could
// not give the same pixels (a device other than a 32-bit image, a scaled painter, parts that would
// overlap), it paints the chart whole.
class ChartFrameCache {
public:
    // The layout for `frame`, laid out again only when the frame changes.
    const ChartLayout& layoutFor(const ChartModel& chart, const QRect& frame, int toolbarHeight);

    // Paints the chart with the layout last given by layoutFor.
    void paint(QPainter& painter, const ChartModel& chart);

    // Where a change to the chart shows: only the moving parts' area while the frame painted
    // last still holds, else everything.
    QRegion changedArea(const ChartModel& chart, const QRect& frame, int toolbarHeight) const;

private:
    ChartFrameKey key_;
    ChartLayout layout_;
    bool laidOut_ = false;
    bool layered_ = false;
    QRegion movingArea_;
    QImage frame_;
    TickLabelPictures labels_;
};
