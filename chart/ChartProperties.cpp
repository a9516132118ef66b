#include "chart/ChartProperties.h"

#include "chart/AxisRange.h"
#include "chart/AxisTracking.h"
#include "chart/ChartModel.h"

#include <algorithm>

namespace {

AxisProperties PropertiesOf(const Axis& axis) {
    return {axis.name, axis.title, axis.titleVisible, axis.min, axis.max(), axis.labelFont.color};
}

template <typename T> void TakeIfEdited(T& target, const T& shown, const T& edited) {
    if (edited != shown) target = edited;
}

void Apply(Axis& axis, const AxisProperties& shown, const AxisProperties& edited) {
    TakeIfEdited(axis.title, shown.title, edited.title);
    TakeIfEdited(axis.titleVisible, shown.titleVisible, edited.titleVisible);
    TakeIfEdited(axis.labelFont.color, shown.labelColor, edited.labelColor);
    if (edited.min == shown.min && edited.max == shown.max) return;
    if (!(edited.max > edited.min)) return;
    PauseTracking(axis);
    ShowRange(axis, edited.min, edited.max);
}

void Apply(Channel& channel, const ChannelProperties& shown, const ChannelProperties& edited) {
    TakeIfEdited(channel.title, shown.title, edited.title);
    TakeIfEdited(channel.color, shown.color, edited.color);
    if (edited.lineWidth != shown.lineWidth) channel.lineWidth = std::max(1, edited.lineWidth);
    TakeIfEdited(channel.visible, shown.visible, edited.visible);
    TakeIfEdited(channel.inLegend, shown.inLegend, edited.inLegend);
}

// Calls apply(object, shown, edited) for each index all three have.
template <typename Objects, typename Apply>
void ForEachMatched(int count, const Objects& shown, const Objects& edited, Apply apply) {
    const auto matched = std::min({static_cast<std::size_t>(count), shown.size(), edited.size()});
    for (std::size_t i = 0; i < matched; ++i)
        apply(static_cast<int>(i), shown[i], edited[i]);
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

void ApplyProperties(ChartModel& chart, const ChartProperties& shown,
                     const ChartProperties& edited) {
    ForEachMatched(
        chart.xAxisCount(), shown.xAxes, edited.xAxes,
        [&](int i, const auto& was, const auto& now) { Apply(chart.xAxis(i), was, now); });
    ForEachMatched(
        chart.yAxisCount(), shown.yAxes, edited.yAxes,
        [&](int i, const auto& was, const auto& now) { Apply(chart.yAxis(i), was, now); });
    ForEachMatched(
        chart.channelCount(), shown.channels, edited.channels,
        [&](int i, const auto& was, const auto& now) { Apply(chart.channel(i), was, now); });
    // Last, so its change notice covers everything above.
    chart.setTitle(edited.title != shown.title ? edited.title : chart.title());
}
