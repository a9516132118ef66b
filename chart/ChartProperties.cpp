#include "ChartProperties.h"

#include "AxisRange.h"
#include "AxisTracking.h"
#include "ChartModel.h"

#include <algorithm>

namespace {

AxisProperties PropertiesOf(const Axis& axis) {
    return {axis.name, axis.title, axis.titleVisible, axis.min, axis.max(), axis.labelFont.color};
}

void Apply(Axis& axis, const AxisProperties& properties) {
    axis.title = properties.title;
    axis.titleVisible = properties.titleVisible;
    axis.labelFont.color = properties.labelColor;
    if (properties.min == axis.min && properties.max == axis.max()) return;
    if (!(properties.max > properties.min)) return;
    PauseTracking(axis);
    ShowRange(axis, properties.min, properties.max);
}

} // namespace

ChartProperties PropertiesOf(const ChartModel& chart) {
    ChartProperties properties;
    properties.title = chart.title();
    for (int i = 0; i < chart.xAxisCount(); ++i)
        properties.xAxes.push_back(PropertiesOf(chart.xAxis(i)));
    for (int i = 0; i < chart.yAxisCount(); ++i)
        properties.yAxes.push_back(PropertiesOf(chart.yAxis(i)));
    for (int i = 0; i < chart.channelCount(); ++i) {
        const Channel& channel = chart.channel(i);
        properties.channels.push_back({channel.name, channel.title, channel.color,
                                       channel.lineWidth, channel.visible, channel.inLegend});
    }
    return properties;
}

void ApplyProperties(ChartModel& chart, const ChartProperties& properties) {
    for (int i = 0; i < chart.xAxisCount() && i < static_cast<int>(properties.xAxes.size()); ++i)
        Apply(chart.xAxis(i), properties.xAxes[i]);
    for (int i = 0; i < chart.yAxisCount() && i < static_cast<int>(properties.yAxes.size()); ++i)
        Apply(chart.yAxis(i), properties.yAxes[i]);
    for (int i = 0; i < chart.channelCount() && i < static_cast<int>(properties.channels.size());
         ++i) {
        Channel& channel = chart.channel(i);
        const ChannelProperties& wanted = properties.channels[i];
        channel.title = wanted.title;
        channel.color = wanted.color;
        channel.lineWidth = std::max(1, wanted.lineWidth);
        channel.visible = wanted.visible;
        channel.inLegend = wanted.inLegend;
    }
    chart.setTitle(properties.title); // last, so its change notice covers everything above
}
