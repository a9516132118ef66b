#include "chart/ChartLayout.h"

#include "chart/ChartFonts.h"
#include "chart/ChartModel.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr int kLabelGap = 3;
constexpr int kTitleGap = 4;
constexpr int kLegendGap = 10;
constexpr int kLegendPadding = 6;
constexpr int kLegendLineLength = 20;
constexpr int kLegendTextGap = 5;
// Room for half a label sticking out past the plot's ends.
constexpr int kLabelOverhang = 12;

int WidestLabel(const Axis& axis, int lengthPixels) {
    const QFontMetrics metrics(FontOf(axis.labelFont));
    const AxisTicks ticks = TicksAlong(axis, lengthPixels, false);
    int widest = 0;
    for (double value : ticks.values)
        widest = std::max(widest, metrics.horizontalAdvance(TickLabel(value, ticks.decimals)));
    return widest;
}

int TitleHeight(const Axis& axis) {
    return axis.titleVisible ? kTitleGap + QFontMetrics(FontOf(axis.titleFont)).height() : 0;
}

int YBandWidth(const Axis& axis, int plotHeight) {
    return kTickLength + kLabelGap + WidestLabel(axis, plotHeight) + TitleHeight(axis) + 2;
}

int XBandHeight(const Axis& axis) {
    return kTickLength + kLabelGap + QFontMetrics(FontOf(axis.labelFont)).height() +
           TitleHeight(axis) + 2;
}

} // namespace

AxisTicks TicksAlong(const Axis& axis, int lengthPixels, bool horizontal) {
    const int pixelsPerTick = horizontal ? 55 : 35;
    return MajorTicks(axis.min, axis.span, std::max(1, lengthPixels / pixelsPerTick));
}

QString TickLabel(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

ChartLayout LayOutChart(const ChartModel& chart, const QRect& frame, int toolbarHeight) {
    ChartLayout layout;
    layout.frame = frame;
    const int inset = kBevelWidth + chart.look().outerMargin;
    QRect content = frame.adjusted(inset, inset, -inset, -inset);

    layout.toolbar = QRect(content.topLeft(), QSize(content.width(), toolbarHeight));
    if (toolbarHeight > 0) content.setTop(content.top() + toolbarHeight + 2);

    const int titleHeight =
        chart.title().empty() ? 0 : QFontMetrics(FontOf(chart.look().titleFont)).height() + 6;
    layout.title = QRect(content.topLeft(), QSize(content.width(), titleHeight));
    content.setTop(content.top() + titleHeight + kLabelOverhang / 2);

    // Legend: one row per listed channel, as wide as its widest title.
    const QFontMetrics legendMetrics(FontOf(chart.look().legendFont));
    const int rowHeight = std::max(legendMetrics.height(), 12) + 4;
    int widestTitle = 0;
    std::vector<int> listed;
    for (int i = 0; i < chart.channelCount(); ++i) {
        if (!chart.channel(i).inLegend) continue;
        listed.push_back(i);
        widestTitle = std::max(widestTitle, legendMetrics.horizontalAdvance(
                                                QString::fromStdString(chart.channel(i).title)));
    }
    const int legendWidth =
        listed.empty() ? 0 : 2 * kLegendPadding + kLegendLineLength + kLegendTextGap + widestTitle;

    // Axis bands: heights first, since the Y labels' width depends on the plot's height.
    int xBandsHeight = 0;
    std::vector<int> xHeights;
    for (int i = 0; i < chart.xAxisCount(); ++i) {
        xHeights.push_back(XBandHeight(chart.xAxis(i)));
        xBandsHeight += xHeights.back();
    }
    const int plotHeight = std::max(1, content.height() - xBandsHeight);
    int yBandsWidth = 0;
    std::vector<int> yWidths;
    for (int i = 0; i < chart.yAxisCount(); ++i) {
        yWidths.push_back(YBandWidth(chart.yAxis(i), plotHeight));
        yBandsWidth += yWidths.back();
    }

    layout.plot = QRect(
        QPoint(content.left() + yBandsWidth, content.top()),
        QPoint(content.right() - legendWidth - (legendWidth ? kLegendGap : 0) - kLabelOverhang,
               content.bottom() - xBandsHeight));
    if (layout.plot.width() < 1) layout.plot.setWidth(1);
    if (layout.plot.height() < 1) layout.plot.setHeight(1);
    const QRect& plot = layout.plot;

    int bandTop = plot.bottom() + 1;
    for (int i = 0; i < chart.xAxisCount(); ++i) {
        layout.xAxes.push_back({i, QRect(plot.left(), bandTop, plot.width(), xHeights[i])});
        bandTop += xHeights[i];
    }
    int bandRight = plot.left();
    for (int i = 0; i < chart.yAxisCount(); ++i) {
        layout.yAxes.push_back(
            {i, QRect(bandRight - yWidths[i], plot.top(), yWidths[i], plot.height())});
        bandRight -= yWidths[i];
    }

    if (legendWidth > 0) {
        layout.legend = QRect(content.right() - legendWidth + 1, plot.top(), legendWidth,
                              2 * kLegendPadding + rowHeight * static_cast<int>(listed.size()));
        int rowTop = layout.legend.top() + kLegendPadding;
        const int lineLeft = layout.legend.left() + kLegendPadding;
        for (int channel : listed) {
            const QRect line(lineLeft, rowTop, kLegendLineLength, rowHeight);
            const QRect text(line.right() + 1 + kLegendTextGap, rowTop, widestTitle, rowHeight);
            layout.legendRows.push_back({channel, line, text});
            rowTop += rowHeight;
        }
    }
    return layout;
}
