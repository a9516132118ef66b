#include "chart/ChartProperties.h"
#include "chart/ChartModel.h"
#include "chart/LiveChartSetUp.h"

#include <gtest/gtest.h>

namespace {

ChartModel LiveChart() {
    ChartModel chart;
    SetUpLiveChart(chart, protocol::SensorType::Distance);
    return chart;
}

} // namespace

TEST(ChartProperties, RoundTripChangesNothing) {
    ChartModel chart = LiveChart();
    const ChartProperties before = PropertiesOf(chart);
    EXPECT_EQ(before.title, "实时距离曲线");
    ASSERT_EQ(before.channels.size(), 2u);
    EXPECT_EQ(before.channels[1].color, colors::Yellow);
    EXPECT_DOUBLE_EQ(before.yAxes.at(0).max, 4000);

    ApplyProperties(chart, before, before);
    EXPECT_EQ(PropertiesOf(chart), before);
    EXPECT_TRUE(chart.xAxis(0).tracking);
    EXPECT_TRUE(chart.yAxis(0).tracking);
}

TEST(ChartProperties, EditsApplyAndANewRangePausesItsAxis) {
    ChartModel chart = LiveChart();
    const ChartProperties shown = PropertiesOf(chart);
    ChartProperties wanted = shown;
    wanted.title = "标题";
    wanted.xAxes[0].title = "横轴";
    wanted.xAxes[0].titleVisible = false;
    wanted.xAxes[0].labelColor = colors::White;
    wanted.yAxes[0].min = 100;
    wanted.yAxes[0].max = 200;
    wanted.channels[0].title = "通道A";
    wanted.channels[0].color = colors::Blue;
    wanted.channels[0].lineWidth = 0;
    wanted.channels[1].visible = false;
    wanted.channels[1].inLegend = false;
    ApplyProperties(chart, shown, wanted);

    EXPECT_EQ(chart.title(), "标题");
    EXPECT_EQ(chart.xAxis(0).title, "横轴");
    EXPECT_FALSE(chart.xAxis(0).titleVisible);
    EXPECT_EQ(chart.xAxis(0).labelFont.color, colors::White);
    EXPECT_TRUE(chart.xAxis(0).tracking);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).min, 100);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 200);
    EXPECT_FALSE(chart.yAxis(0).tracking);
    EXPECT_EQ(chart.channel(0).title, "通道A");
    EXPECT_EQ(chart.channel(0).color, colors::Blue);
    EXPECT_EQ(chart.channel(0).lineWidth, 1);
    EXPECT_FALSE(chart.channel(1).visible);
    EXPECT_FALSE(chart.channel(1).inLegend);

    chart.resumeAll(); // the range edit is undone like any zoom made while paused
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 4000);
}

TEST(ChartProperties, AnEmptyOrReversedRangeIsIgnored) {
    ChartModel chart = LiveChart();
    const ChartProperties shown = PropertiesOf(chart);
    ChartProperties wanted = shown;
    wanted.xAxes[0].min = 50;
    wanted.xAxes[0].max = 50;
    wanted.yAxes[0].min = 10;
    wanted.yAxes[0].max = -10;
    ApplyProperties(chart, shown, wanted);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 0);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).max(), 100);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 4000);
    EXPECT_TRUE(chart.xAxis(0).tracking);
}

// Readings go on while the dialog is open: what the user left alone follows the chart, and
// only what the user changed is taken.
TEST(ChartProperties, ReadingsWhileTheDialogIsOpenAreNotWoundBack) {
    ChartModel chart = LiveChart();
    for (int x = 0; x <= 300; ++x)
        chart.addPoint(0, x, 500);
    const ChartProperties shown = PropertiesOf(chart);
    for (int x = 301; x <= 320; ++x)
        chart.addPoint(0, x, 5000);
    const ChartProperties tracked = PropertiesOf(chart);
    ASSERT_NE(tracked.xAxes[0].min, shown.xAxes[0].min);

    ChartProperties edited = shown;
    edited.channels[0].title = "通道A";
    ApplyProperties(chart, shown, edited);
    EXPECT_TRUE(chart.xAxis(0).tracking);
    EXPECT_TRUE(chart.yAxis(0).tracking);
    EXPECT_EQ(chart.xAxis(0).min, tracked.xAxes[0].min);
    EXPECT_EQ(chart.yAxis(0).max(), tracked.yAxes[0].max);
    EXPECT_EQ(chart.channel(0).title, "通道A");
}
