#include "LiveChartSetUp.h"

#include "ChartModel.h"

#include <stdexcept>
#include <string>

namespace {

struct SensorTexts {
    const char* chartTitle;
    double ySpan;
    const char* yTitle;
    const char* firstChannelTitle;
    const char* secondChannelTitle;
};

const SensorTexts& TextsFor(int sensorKind) {
    static const SensorTexts distance{"实时距离曲线", 4000, "距离值(mm)", "距离1", "距离2"};
    static const SensorTexts temperature{"实时温度曲线", 40, "温度值(°C)", "温度1", "温度2"};
    return sensorKind == 2 ? temperature : distance;
}

} // namespace

void SetUpLiveChart(ChartModel& chart, int sensorKind) {
    for (int step = 1; step <= LiveChartSetUpStepCount; ++step)
        RunLiveChartSetUpStep(chart, sensorKind, step);
}

void RunLiveChartSetUpStep(ChartModel& chart, int sensorKind, int step) {
    const SensorTexts& texts = TextsFor(sensorKind);
    switch (step) {
    case 1:
        chart.removeAllChannels();
        break;
    case 2:
        chart.removeAllXAxes();
        break;
    case 3:
        chart.setTitle(texts.chartTitle);
        break;
    case 4:
        chart.yAxis(0).span = texts.ySpan;
        chart.yAxis(0).min = 0;
        break;
    case 5:
        chart.yAxis(0).title = texts.yTitle;
        chart.yAxis(0).titleVisible = true;
        break;
    case 6:
        chart.addChannel();
        break;
    case 7: {
        Channel& channel = chart.channel(0);
        channel.title = texts.firstChannelTitle;
        channel.color = colors::Red;
        channel.interpolation = Interpolation::CubicSpline;
        channel.lineWidth = 2;
        break;
    }
    case 8:
        chart.addXAxis();
        break;
    case 9: {
        Axis& axis = chart.xAxis(0);
        axis.title = "采样时间(S)";
        axis.titleVisible = true;
        axis.span = 100;
        break;
    }
    case 10:
        chart.channel(0).xAxisName = chart.xAxis(0).name;
        break;
    case 11:
        chart.xAxis(0).labelFont.color = colors::Red;
        break;
    case 12:
        chart.addChannel();
        break;
    case 13: {
        Channel& channel = chart.channel(1);
        channel.title = texts.secondChannelTitle;
        channel.color = colors::Yellow;
        channel.lineWidth = 2;
        break;
    }
    case 14:
        chart.channel(1).xAxisName = chart.xAxis(0).name;
        break;
    default:
        throw std::out_of_range("No live chart set-up step " + std::to_string(step));
    }
    chart.notifyChanged();
}
