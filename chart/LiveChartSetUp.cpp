#include "chart/LiveChartSetUp.h"

#include "chart/ChartModel.h"

namespace {

using protocol::SensorType;

struct SensorTexts {
    const char* chartTitle;
    double ySpan;
    const char* yTitle;
    const char* firstChannelTitle;
    const char* secondChannelTitle;
};

const SensorTexts& TextsFor(SensorType sensor) {
    static const SensorTexts distance{"实时距离曲线", 4000, "距离值(mm)", "距离1", "距离2"};
    static const SensorTexts temperature{"实时温度曲线", 40, "温度值(°C)", "温度1", "温度2"};
    return sensor == SensorType::Temperature ? temperature : distance;
}

void RemoveChannels(ChartModel& chart, SensorType) {
    chart.removeAllChannels();
}

void RemoveXAxes(ChartModel& chart, SensorType) {
    chart.removeAllXAxes();
}

void SetTitle(ChartModel& chart, SensorType sensor) {
    chart.setTitle(TextsFor(sensor).chartTitle);
}

void SetYRange(ChartModel& chart, SensorType sensor) {
    chart.yAxis(0).span = TextsFor(sensor).ySpan;
    chart.yAxis(0).min = 0;
}

void SetYTitle(ChartModel& chart, SensorType sensor) {
    chart.yAxis(0).title = TextsFor(sensor).yTitle;
    chart.yAxis(0).titleVisible = true;
}

void AddChannel(ChartModel& chart, SensorType) {
    chart.addChannel();
}

void StyleFirstChannel(ChartModel& chart, SensorType sensor) {
    Channel& channel = chart.channel(0);
    channel.title = TextsFor(sensor).firstChannelTitle;
    channel.color = colors::Red;
    channel.interpolation = Interpolation::CubicSpline;
    channel.lineWidth = 2;
}

void AddXAxis(ChartModel& chart, SensorType) {
    chart.addXAxis();
}

void StyleXAxis(ChartModel& chart, SensorType) {
    Axis& axis = chart.xAxis(0);
    axis.title = "采样时间(S)";
    axis.titleVisible = true;
    axis.span = 100;
}

void BindFirstChannel(ChartModel& chart, SensorType) {
    chart.channel(0).xAxisName = chart.xAxis(0).name;
}

void ColorXLabels(ChartModel& chart, SensorType) {
    chart.xAxis(0).labelFont.color = colors::Red;
}

void StyleSecondChannel(ChartModel& chart, SensorType sensor) {
    Channel& channel = chart.channel(1);
    channel.title = TextsFor(sensor).secondChannelTitle;
    channel.color = colors::Yellow;
    channel.lineWidth = 2;
}

void BindSecondChannel(ChartModel& chart, SensorType) {
    chart.channel(1).xAxisName = chart.xAxis(0).name;
}

} // namespace

const std::array<LiveChartSetUpStep, 14> kLiveChartSetUpSteps = {
    RemoveChannels, RemoveXAxes,       SetTitle,           SetYRange,         SetYTitle,
    AddChannel,     StyleFirstChannel, AddXAxis,           StyleXAxis,        BindFirstChannel,
    ColorXLabels,   AddChannel,        StyleSecondChannel, BindSecondChannel,
};

void SetUpLiveChart(ChartModel& chart, SensorType sensor) {
    for (const LiveChartSetUpStep step : kLiveChartSetUpSteps) {
        step(chart, sensor);
        chart.notifyChanged();
    }
}
