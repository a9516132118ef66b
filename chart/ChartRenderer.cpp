#include "chart/ChartRenderer.h"

#include "chart/ChartFonts.h"
#include "chart/ChartModel.h"
#include "chart/PointSearch.h"
#include "chart/StrokeInStrips.h"
#include "chart/TickLabelPictures.h"
#include "chart/TraceGeometry.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void PaintBackground(QPainter& painter, const ChartModel& chart, const QRect& frame) {
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, ColorOf(chart.look().gradientTop));
    gradient.setColorAt(1, ColorOf(chart.look().gradientBottom));
    painter.fillRect(frame, gradient);

    // A lowered bevel: shadow on the top and left edges, light on the bottom and right.
    const QRect outer = frame;
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    const auto edges = [&](const QRect& r, const QColor& shadow, const QColor& light) {
        painter.setPen(shadow);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(light);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    edges(outer, QColor(128, 128, 128), QColor(255, 255, 255));
    edges(inner, QColor(64, 64, 64), QColor(192, 192, 192));
}

void PaintTitle(QPainter& painter, const ChartModel& chart, const QRect& rect) {
    if (chart.title().empty()) return;
    painter.setFont(FontOf(chart.look().titleFont));
    painter.setPen(ColorOf(chart.look().titleFont.color));
    painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(chart.title()));
}

// Qt hands a fill of more than about a hundred rows to its thread pool, whose wake-ups cost
// far more than filling one pixel column: a column is filled in pieces below that.
void FillColumn(QPainter& painter, int x, int top, int bottom, const QColor& colour) {
    constexpr int kRowsAtOnce = 64;
    for (int from = top; from <= bottom; from += kRowsAtOnce)
        painter.fillRect(QRect(x, from, 1, std::min(kRowsAtOnce, bottom + 1 - from)), colour);
}

// Upright lines a pixel wide, as the grid's X lines and the X ticks are: stroked for pictures
// and print; for the screen, columns filled a pixel wide: the same pixels without the line
// stroker's cost per pixel.
enum class GridLines { Stroked, Filled };

void PaintUprightLine(QPainter& painter, int x, int top, int bottom, GridLines lines) {
    if (lines == GridLines::Filled)
        FillColumn(painter, x, top, bottom, painter.pen().color());
    else
        painter.drawLine(x, top, x, bottom);
}

void PaintXGridLines(QPainter& painter, const ChartModel& chart, const QRect& plot,
                     GridLines lines) {
    painter.setPen(QPen(ColorOf(chart.grid().color), 1));
    if (const Axis* axis = chart.findXAxis(chart.grid().xAxisName)) {
        const ScaleMap map = XScaleOf(*axis, plot);
        for (double value : TicksAlong(*axis, plot.width(), true).values) {
            const int x = static_cast<int>(std::lround(map.toPixel(value)));
            PaintUprightLine(painter, x, plot.top(), plot.bottom(), lines);
        }
    }
}

// The Y axis's lines and the plot's border: the grid's part that stays while X scrolls.
void PaintYGridLines(QPainter& painter, const ChartModel& chart, const QRect& plot) {
    painter.setPen(QPen(ColorOf(chart.grid().color), 1));
    if (const Axis* axis = chart.findYAxis(chart.grid().yAxisName)) {
        const ScaleMap map = YScaleOf(*axis, plot);
        for (double value : TicksAlong(*axis, plot.height(), false).values) {
            const int y = static_cast<int>(std::lround(map.toPixel(value)));
            painter.drawLine(plot.left(), y, plot.right(), y);
        }
    }
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
}

QPen TracePen(const Channel& channel) {
    QPen pen(ColorOf(channel.color), channel.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// Column segments sit on whole pixel columns, so they are filled as plain rectangles of the
// line's width: far cheaper than stroking, and crisp without antialiasing.
void PaintEnvelope(QPainter& painter, const TraceGeometry& geometry, const Channel& channel) {
    if (geometry.columns.isEmpty() && geometry.links.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = ColorOf(channel.color);
    const double width = channel.lineWidth;
    for (const QLineF& column : geometry.columns) {
        painter.fillRect(QRectF(column.x1() - width / 2, column.y1() - width / 2, width,
                                column.y2() - column.y1() + width),
                         colour);
    }
    painter.drawLines(geometry.links);
    painter.restore();
}

// A long trace on screen is stroked in strips (StrokeInStrips), to the same pixels.
enum class Stroke { Whole, InStrips };

void PaintChannelTrace(QPainter& painter, const Channel& channel, const TraceGeometry& geometry,
                       const QRect& plot, Stroke stroke) {
    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(TracePen(channel));
    if (!geometry.path.isEmpty()) {
        if (stroke == Stroke::InStrips)
            StrokeInStrips(painter, geometry.path, plot, channel.lineWidth / 2.0 + 2);
        else
            painter.drawPath(geometry.path);
    }
    PaintEnvelope(painter, geometry, channel);
    painter.restore();
}

void PaintTraces(QPainter& painter, const ChartModel& chart, const QRect& plot, Stroke stroke) {
    for (int i = 0; i < chart.channelCount(); ++i) {
        const Channel& channel = chart.channel(i);
        const Axis* xAxis = chart.findXAxis(channel.xAxisName);
        const Axis* yAxis = chart.findYAxis(channel.yAxisName);
        if (!channel.visible || !xAxis || !yAxis) continue;
        PaintChannelTrace(
            painter, channel,
            TraceGeometryOf(channel, XScaleOf(*xAxis, plot), YScaleOf(*yAxis, plot), QRectF(plot)),
            plot, stroke);
    }
}

int LabelHeight(const Axis& axis) {
    return QFontMetrics(FontOf(axis.labelFont)).height();
}

int XLabelTop(const QRect& band) {
    return band.top() + kTickLength + 3;
}

void PaintXAxisLine(QPainter& painter, const QRect& band) {
    painter.setPen(Qt::white);
    painter.drawLine(band.left(), band.top(), band.right(), band.top());
}

// With `labels`, the labels come from its kept pictures, to the same pixels.
void PaintXAxisTicks(QPainter& painter, const Axis& axis, const QRect& plot, const QRect& band,
                     GridLines lines, TickLabelPictures* labels = nullptr) {
    const ScaleMap map = XScaleOf(axis, plot);
    const AxisTicks ticks = TicksAlong(axis, plot.width(), true);
    const QFont labelFont = FontOf(axis.labelFont);
    const int labelHeight = QFontMetrics(labelFont).height();
    const int labelTop = XLabelTop(band);
    painter.setFont(labelFont);
    for (double value : ticks.values) {
        const int x = static_cast<int>(std::lround(map.toPixel(value)));
        painter.setPen(Qt::white);
        PaintUprightLine(painter, x, band.top(), band.top() + kTickLength, lines);
        painter.setPen(ColorOf(axis.labelFont.color));
        const QRect rect(x - 50, labelTop, 100, labelHeight);
        const QString text = TickLabel(value, ticks.decimals);
        if (labels)
            labels->draw(painter, rect, Qt::AlignHCenter | Qt::AlignTop, text);
        else
            painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

QRect XAxisTitleRect(const Axis& axis, const QRect& band) {
    const int titleTop = XLabelTop(band) + LabelHeight(axis);
    return QRect(band.left(), titleTop, band.width(), band.bottom() - titleTop);
}

void PaintXAxisTitle(QPainter& painter, const Axis& axis, const QRect& band) {
    if (!axis.titleVisible) return;
    painter.setFont(FontOf(axis.titleFont));
    painter.setPen(ColorOf(axis.titleFont.color));
    painter.drawText(XAxisTitleRect(axis, band), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString(axis.title));
}

void PaintYAxis(QPainter& painter, const Axis& axis, const QRect& plot, const QRect& band) {
    const ScaleMap map = YScaleOf(axis, plot);
    const AxisTicks ticks = TicksAlong(axis, plot.height(), false);
    const int lineX = band.right();
    painter.setPen(Qt::white);
    painter.drawLine(lineX, band.top(), lineX, band.bottom());

    const QFont labelFont = FontOf(axis.labelFont);
    const int labelHeight = QFontMetrics(labelFont).height();
    const int labelRight = lineX - kTickLength - 3;
    painter.setFont(labelFont);
    for (double value : ticks.values) {
        const int y = static_cast<int>(std::lround(map.toPixel(value)));
        painter.setPen(Qt::white);
        painter.drawLine(lineX - kTickLength, y, lineX, y);
        painter.setPen(ColorOf(axis.labelFont.color));
        painter.drawText(
            QRect(band.left(), y - labelHeight / 2, labelRight - band.left(), labelHeight),
            Qt::AlignRight | Qt::AlignVCenter, TickLabel(value, ticks.decimals));
    }
    if (axis.titleVisible) {
        const QFont titleFont = FontOf(axis.titleFont);
        const int titleHeight = QFontMetrics(titleFont).height();
        painter.save();
        painter.setFont(titleFont);
        painter.setPen(ColorOf(axis.titleFont.color));
        // Reads upwards, centred along the plot's height, at the band's outer edge.
        painter.translate(band.left() + 2, band.top() + band.height() / 2.0);
        painter.rotate(-90);
        painter.drawText(QRectF(-band.height() / 2.0, 0, band.height(), titleHeight),
                         Qt::AlignCenter, QString::fromStdString(axis.title));
        painter.restore();
    }
}

void PaintLegend(QPainter& painter, const ChartModel& chart, const ChartLayout& layout) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(FontOf(chart.look().legendFont));
    for (const LegendRow& row : layout.legendRows) {
        const Channel& channel = chart.channel(row.channel);
        painter.setPen(TracePen(channel));
        const double y = row.line.top() + row.line.height() / 2.0;
        painter.drawLine(QPointF(row.line.left() + 1, y), QPointF(row.line.right() - 1, y));
        painter.setPen(ColorOf(chart.look().legendFont.color));
        painter.drawText(row.text, Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(channel.title));
    }
    painter.restore();
}

QString CursorText(double x, double y) {
    return QStringLiteral("X: %1   Y: %2")
        .arg(QString::number(x, 'g', 10), QString::number(y, 'g', 7));
}

void PaintCursor(QPainter& painter, const ChartModel& chart, const QRect& plot) {
    const DataCursor& cursor = chart.cursor();
    const Channel* channel = chart.findChannel(cursor.channelName);
    if (!cursor.visible || !channel) return;
    const Axis* xAxis = chart.findXAxis(channel->xAxisName);
    const Axis* yAxis = chart.findYAxis(channel->yAxisName);
    if (!xAxis || !yAxis) return;
    const ScaleMap xMap = XScaleOf(*xAxis, plot);
    const ScaleMap yMap = YScaleOf(*yAxis, plot);

    painter.save();
    painter.setClipRect(plot);
    const auto nearest = NearestByX(channel->points, cursor.x);
    const double x = nearest ? channel->points.x(*nearest) : cursor.x;
    const double px = xMap.toPixel(x);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    if (nearest) {
        const QPointF point(px, yMap.toPixel(channel->points.y(*nearest)));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawEllipse(point, 4, 4);

        const QString text = CursorText(x, channel->points.y(*nearest));
        painter.setFont(FontOf(chart.look().legendFont));
        const QFontMetrics metrics(painter.font());
        QRect box(0, 0, metrics.horizontalAdvance(text) + 10, metrics.height() + 6);
        // Beside the line, on whichever side has room.
        box.moveTop(plot.top() + 4);
        // Zoomed in far between two points, the nearest may lie millions of pixels away.
        const int anchor = static_cast<int>(std::clamp<double>(px, plot.left(), plot.right()));
        box.moveLeft(anchor + 6);
        if (box.right() > plot.right()) box.moveRight(anchor - 6);
        painter.setPen(Qt::white);
        painter.setBrush(QColor(0, 0, 0, 180));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}

} // namespace

void PaintTrace(QPainter& painter, const Channel& channel, const TraceGeometry& geometry,
                const QRect& plot) {
    PaintChannelTrace(painter, channel, geometry, plot, Stroke::Whole);
}

void PaintChart(QPainter& painter, const ChartModel& chart, const ChartLayout& layout) {
    painter.save();
    PaintBackground(painter, chart, layout.frame);
    PaintTitle(painter, chart, layout.title);
    PaintXGridLines(painter, chart, layout.plot, GridLines::Stroked);
    PaintYGridLines(painter, chart, layout.plot);
    PaintTraces(painter, chart, layout.plot, Stroke::Whole);
    for (const AxisBand& band : layout.xAxes) {
        const Axis& axis = chart.xAxis(band.index);
        PaintXAxisLine(painter, band.rect);
        PaintXAxisTicks(painter, axis, layout.plot, band.rect, GridLines::Stroked);
        PaintXAxisTitle(painter, axis, band.rect);
    }
    for (const AxisBand& band : layout.yAxes)
        PaintYAxis(painter, chart.yAxis(band.index), layout.plot, band.rect);
    PaintLegend(painter, chart, layout);
    PaintCursor(painter, chart, layout.plot);
    painter.restore();
}

void PaintChartFrame(QPainter& painter, const ChartModel& chart, const ChartLayout& layout) {
    painter.save();
    PaintBackground(painter, chart, layout.frame);
    PaintTitle(painter, chart, layout.title);
    PaintYGridLines(painter, chart, layout.plot);
    for (const AxisBand& band : layout.xAxes) {
        PaintXAxisLine(painter, band.rect);
        PaintXAxisTitle(painter, chart.xAxis(band.index), band.rect);
    }
    for (const AxisBand& band : layout.yAxes)
        PaintYAxis(painter, chart.yAxis(band.index), layout.plot, band.rect);
    PaintLegend(painter, chart, layout);
    painter.restore();
}

void PaintChartMovingParts(QPainter& painter, const ChartModel& chart, const ChartLayout& layout,
                           TickLabelPictures* labels) {
    painter.save();
    // Within a clip of one rectangle Qt fills each column as a block, not row by row; the
    // lines reach a pixel past the plot's right edge.
    painter.setClipRect(
        QRect(layout.plot.topLeft(), QPoint(layout.plot.right() + 1, layout.plot.bottom())));
    PaintXGridLines(painter, chart, layout.plot, GridLines::Filled);
    painter.setClipping(false);
    PaintTraces(painter, chart, layout.plot, Stroke::InStrips);
    for (const AxisBand& band : layout.xAxes)
        PaintXAxisTicks(painter, chart.xAxis(band.index), layout.plot, band.rect, GridLines::Filled,
                        labels);
    PaintCursor(painter, chart, layout.plot);
    painter.restore();
}

namespace {

// Where the moving parts may draw: the plot (the grid's X lines reach a pixel past its right
// edge) and, for each X axis, its ticks and its row of labels, each as wide as 100 pixels
// around its tick.
std::vector<QRect> MovingPartsRects(const ChartModel& chart, const ChartLayout& layout) {
    const QRect& plot = layout.plot;
    std::vector<QRect> moving{QRect(plot.topLeft(), QPoint(plot.right() + 1, plot.bottom()))};
    for (const AxisBand& band : layout.xAxes) {
        const int labelTop = XLabelTop(band.rect);
        moving.emplace_back(QPoint(plot.left(), band.rect.top()),
                            QPoint(plot.right() + 1, band.rect.top() + kTickLength));
        moving.emplace_back(
            QPoint(plot.left() - 50, labelTop),
            QPoint(plot.right() + 1 + 49, labelTop + LabelHeight(chart.xAxis(band.index)) - 1));
    }
    return moving;
}

} // namespace

QRegion MovingPartsArea(const ChartModel& chart, const ChartLayout& layout) {
    QRegion area;
    for (const QRect& part : MovingPartsRects(chart, layout))
        area += part;
    return area;
}

// The grid's X lines sit in the same opaque colour as the Y lines and the border drawn after
// them, and the traces and the X ticks come after the X axis lines they cross; so only what
// PaintChart draws after the moving parts, and in other colours, must keep clear of them:
// the X axes' titles, the Y axes with the labels at their ends, and the legend.
bool MovingPartsClearOfFrame(const ChartModel& chart, const ChartLayout& layout) {
    const QRect& plot = layout.plot;
    std::vector<QRect> drawnLater{layout.legend};
    for (const AxisBand& band : layout.xAxes) {
        const Axis& axis = chart.xAxis(band.index);
        if (axis.titleVisible) drawnLater.push_back(XAxisTitleRect(axis, band.rect));
    }
    for (const AxisBand& band : layout.yAxes) {
        // A label is centred on its tick, the lowest one a pixel below the plot.
        const int labelHeight = LabelHeight(chart.yAxis(band.index));
        drawnLater.emplace_back(
            QPoint(band.rect.left(), plot.top() - labelHeight / 2),
            QPoint(band.rect.right(), plot.bottom() + labelHeight - labelHeight / 2));
    }
    const std::vector<QRect> moving = MovingPartsRects(chart, layout);
    for (const QRect& later : drawnLater)
        for (const QRect& part : moving)
            if (later.intersects(part)) return false;
    return true;
}
