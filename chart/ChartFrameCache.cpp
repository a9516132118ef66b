#include "chart/ChartFrameCache.h"

#include "chart/ChartRenderer.h"
#include "chart/ExactPictureTarget.h"

#include <QPainter>

ChartFrameKey FrameKeyOf(const ChartModel& chart, const QRect& frame, int toolbarHeight) {
    ChartFrameKey key;
    key.frame = frame;
    key.toolbarHeight = toolbarHeight;
    key.title = chart.title();
    key.look = chart.look();
    key.grid = chart.grid();
    // Tracking and the ranges kept for it draw nothing.
    const auto drawn = [](Axis axis) {
        axis.tracking = true;
        axis.hasTracked = false;
        axis.savedMin = axis.savedSpan = 0;
        return axis;
    };
    for (int i = 0; i < chart.xAxisCount(); ++i) {
        Axis axis = drawn(chart.xAxis(i));
        axis.min = axis.span = 0;
        key.xAxes.push_back(std::move(axis));
    }
    for (int i = 0; i < chart.yAxisCount(); ++i)
        key.yAxes.push_back(drawn(chart.yAxis(i)));
    for (int i = 0; i < chart.channelCount(); ++i) {
        const Channel& channel = chart.channel(i);
        key.legend.push_back({channel.title, channel.color, channel.lineWidth, channel.inLegend});
    }
    return key;
}

const ChartLayout& ChartFrameCache::layoutFor(const ChartModel& chart, const QRect& frame,
                                              int toolbarHeight) {
    ChartFrameKey key = FrameKeyOf(chart, frame, toolbarHeight);
    if (laidOut_ && key == key_) return layout_;
    layout_ = LayOutChart(chart, frame, toolbarHeight);
    layered_ = MovingPartsClearOfFrame(chart, layout_);
    movingArea_ = MovingPartsArea(chart, layout_);
    frame_ = QImage();
    labels_.clear();
    key_ = std::move(key);
    laidOut_ = true;
    return layout_;
}

void ChartFrameCache::paint(QPainter& painter, const ChartModel& chart) {
    const QImage::Format format = ExactPictureFormat(painter);
    if (!layered_ || format == QImage::Format_Invalid || layout_.frame.isEmpty()) {
        PaintChart(painter, chart, layout_);
        return;
    }
    if (frame_.isNull() || frame_.format() != format) {
        frame_ = QImage(layout_.frame.size(), format);
        QPainter framePainter(&frame_);
        framePainter.translate(-layout_.frame.topLeft());
        PaintChartFrame(framePainter, chart, layout_);
        labels_.clear();
    }
    DrawImageByRects(painter, layout_.frame.topLeft(), frame_);
    labels_.beginPaint(frame_, layout_.frame.topLeft());
    PaintChartMovingParts(painter, chart, layout_, &labels_);
    labels_.endPaint();
}

QRegion ChartFrameCache::changedArea(const ChartModel& chart, const QRect& frame,
                                     int toolbarHeight) const {
    if (!laidOut_ || frame_.isNull() || !(FrameKeyOf(chart, frame, toolbarHeight) == key_))
        return QRegion(frame);
    return movingArea_;
}
