#include "chart/LiveChartSetUp.h"
#include "chart/ChartModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using protocol::SensorType;

struct KindCase {
    SensorType sensor;
    const char* chartTitle;
    double ySpan;
    const char* yTitle;
    const char* firstTitle;
    const char* secondTitle;
};

const std::vector<KindCase> Kinds = {
    {SensorType::Distance, "实时距离曲线", 4000, "距离值(mm)", "距离1", "距离2"},
    {SensorType::Temperature, "实时温度曲线", 40, "温度值(°C)", "温度1", "温度2"},
};

// Steps are counted from 1, as the set-up lists them.
void RunSteps(ChartModel& chart, int from, int to) {
    for (int step = from; step <= to; ++step)
        kLiveChartSetUpSteps[static_cast<std::size_t>(step - 1)](chart, SensorType::Distance);
}

} // namespace

TEST(LiveChartSetUp, GivesTheLiveConfigurationForEachSensorKind) {
    for (const KindCase& k : Kinds) {
        SCOPED_TRACE("sensor type " + std::to_string(static_cast<int>(k.sensor)));
        ChartModel chart;
        SetUpLiveChart(chart, k.sensor);

        EXPECT_EQ(chart.title(), k.chartTitle);

        ASSERT_EQ(chart.yAxisCount(), 1);
        const Axis& y = chart.yAxis(0);
        EXPECT_EQ(y.name, "Y-Axis 1");
        EXPECT_DOUBLE_EQ(y.min, 0);
        EXPECT_DOUBLE_EQ(y.span, k.ySpan);
        EXPECT_EQ(y.title, k.yTitle);
        EXPECT_TRUE(y.titleVisible);
        EXPECT_TRUE(y.tracking);
        EXPECT_EQ(y.trackingStyle, TrackingStyle::ScaleMinMax);
        EXPECT_EQ(y.firstPointRule, FirstPointRule::None);

        ASSERT_EQ(chart.xAxisCount(), 1);
        const Axis& x = chart.xAxis(0);
        EXPECT_EQ(x.name, "X-Axis 1");
        EXPECT_DOUBLE_EQ(x.min, 0);
        EXPECT_DOUBLE_EQ(x.span, 100);
        EXPECT_EQ(x.title, "采样时间(S)");
        EXPECT_TRUE(x.titleVisible);
        EXPECT_EQ(x.labelFont.color, colors::Red);
        EXPECT_TRUE(x.tracking);
        EXPECT_EQ(x.trackingStyle, TrackingStyle::SmoothScroll);
        EXPECT_EQ(x.firstPointRule, FirstPointRule::Automatic);

        ASSERT_EQ(chart.channelCount(), 2);
        const Channel& first = chart.channel(0);
        EXPECT_EQ(first.name, "Channel 1");
        EXPECT_EQ(first.title, k.firstTitle);
        EXPECT_EQ(first.color, colors::Red);
        EXPECT_EQ(first.interpolation, Interpolation::CubicSpline);
        EXPECT_EQ(first.lineWidth, 2);
        EXPECT_EQ(first.xAxisName, "X-Axis 1");
        EXPECT_EQ(first.yAxisName, "Y-Axis 1");

        const Channel& second = chart.channel(1);
        EXPECT_EQ(second.name, "Channel 2");
        EXPECT_EQ(second.title, k.secondTitle);
        EXPECT_EQ(second.color, colors::Yellow);
        EXPECT_EQ(second.interpolation, Interpolation::Straight);
        EXPECT_EQ(second.lineWidth, 2);
        EXPECT_EQ(second.xAxisName, "X-Axis 1");
        EXPECT_EQ(second.yAxisName, "Y-Axis 1");

        for (const Channel* channel : {&first, &second}) {
            EXPECT_TRUE(channel->inLegend);
            EXPECT_TRUE(channel->visible);
            EXPECT_TRUE(channel->drivesXTracking);
            EXPECT_TRUE(channel->drivesYTracking);
            EXPECT_TRUE(channel->points.empty());
        }

        // The grid and the cursor find the new objects through their names.
        EXPECT_EQ(chart.findXAxis(chart.grid().xAxisName), &chart.xAxis(0));
        EXPECT_EQ(chart.findYAxis(chart.grid().yAxisName), &chart.yAxis(0));
        EXPECT_EQ(chart.findChannel(chart.cursor().channelName), &chart.channel(0));
        EXPECT_FALSE(chart.cursor().visible);
    }
}

TEST(LiveChartSetUp, FirstChannelHasNoXAxisUntilStepTen) {
    ChartModel chart;
    RunSteps(chart, 1, 6);
    ASSERT_EQ(chart.channelCount(), 1);
    EXPECT_EQ(chart.channel(0).name, "Channel 1");
    EXPECT_EQ(chart.channel(0).yAxisName, "Y-Axis 1");
    EXPECT_EQ(chart.findXAxis(chart.channel(0).xAxisName), nullptr);

    RunSteps(chart, 7, 9);
    ASSERT_EQ(chart.xAxisCount(), 1);
    EXPECT_EQ(chart.findXAxis(chart.channel(0).xAxisName), nullptr);
    // A point now moves only the Y axis.
    chart.addPoint(0, 5000, 4500);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 0);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 4500);
    EXPECT_FALSE(chart.xAxis(0).hasTracked);

    RunSteps(chart, 10, 10);
    EXPECT_EQ(chart.findXAxis(chart.channel(0).xAxisName), &chart.xAxis(0));
}
