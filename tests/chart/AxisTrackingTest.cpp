#include "chart/AxisTracking.h"
#include "chart/ChartModel.h"
#include "chart/LiveChartSetUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Range {
    double min;
    double max;
};

std::string Show(const std::vector<double>& values) {
    std::string text;
    for (double v : values) {
        if (!text.empty()) text += ' ';
        text += std::to_string(v);
    }
    return text;
}

std::vector<double> Sequence(double from, double to) {
    std::vector<double> values;
    for (double v = from; v <= to; ++v)
        values.push_back(v);
    return values;
}

std::vector<double> Then(std::vector<double> values, std::vector<double> more) {
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

ChartModel LiveChart() {
    ChartModel chart;
    SetUpLiveChart(chart, protocol::SensorType::Distance);
    return chart;
}

struct TrackingCase {
    const char* what;
    std::vector<double> values;
    Range expected;
};

void ExpectRange(const Axis& axis, const TrackingCase& c) {
    EXPECT_DOUBLE_EQ(axis.min, c.expected.min) << c.what << "; values: " << Show(c.values);
    EXPECT_DOUBLE_EQ(axis.max(), c.expected.max) << c.what << "; values: " << Show(c.values);
}

} // namespace

TEST(AxisTracking, XAxisScrollsSmoothlyAndJumpsBack) {
    const std::vector<TrackingCase> cases = {
        {"inside the first range", Sequence(0, 100), {0, 100}},
        {"one beyond the right edge", Sequence(0, 101), {1, 101}},
        {"a step far beyond", Then(Sequence(0, 100), {250}), {150, 250}},
        {"back to 0 after 250", Then(Sequence(0, 250), {0}), {0, 100}},
        {"first value beyond the range", {500}, {500, 600}},
        {"first value below the range", {-20}, {-20, 80}},
        {"later value far beyond", {50, 500}, {400, 500}},
        {"not a number moves nothing", {NAN, INFINITY}, {0, 100}},
        {"nor counts as the first value", {NAN, 500}, {500, 600}},
    };
    for (const TrackingCase& c : cases) {
        ChartModel chart = LiveChart();
        for (double x : c.values)
            chart.addPoint(0, x, 100);
        ExpectRange(chart.xAxis(0), c);
    }
}

TEST(AxisTracking, YAxisWidensAndNeverNarrows) {
    const std::vector<TrackingCase> cases = {
        {"inside", {100, 3999}, {0, 4000}},
        {"above the top", {5000}, {0, 5000}},
        {"then below the bottom keeps the span", {5000, -535}, {-535, 4465}},
        {"then above the lowered top", {5000, -535, 4600}, {-535, 4600}},
        {"first value below: no first-point rule", {-535}, {-535, 3465}},
        {"swings across the whole double range keep a finite span",
         {1e308, -1e308, 1e308},
         {-1e308, -1e308 + std::numeric_limits<double>::max()}},
    };
    for (const TrackingCase& c : cases) {
        ChartModel chart = LiveChart();
        double x = 0;
        for (double y : c.values)
            chart.addPoint(0, x++, y);
        ExpectRange(chart.yAxis(0), c);
    }
}

TEST(AxisTracking, FirstPointRuleAppliesOnceToTheFirstTrackedValue) {
    Axis axis = NewXAxis("X-Axis 1");
    PauseTracking(axis);
    EXPECT_FALSE(TrackValue(axis, 1000)); // not tracked while paused, so not the first
    ResumeTracking(axis);
    EXPECT_TRUE(TrackValue(axis, 1000));
    EXPECT_DOUBLE_EQ(axis.min, 1000);
    EXPECT_TRUE(TrackValue(axis, 10)); // smooth scroll now, not the first-point rule
    EXPECT_DOUBLE_EQ(axis.min, 10);
    EXPECT_DOUBLE_EQ(axis.span, 100);
}

TEST(AxisTracking, PauseKeepsPointsButMovesNoAxisAndResumeRestores) {
    ChartModel chart = LiveChart();
    for (double x = 0; x <= 150; ++x)
        chart.addPoint(0, x, 100);
    chart.pauseAll();
    for (double x = 151; x <= 300; ++x)
        chart.addPoint(0, x, 9000);
    EXPECT_EQ(chart.channel(0).points.size(), 301u);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 50);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 4000);

    chart.zoomAll(0.5);
    chart.xAxis(0).min = -7; // as a drag would
    chart.pauseAll();        // a second pause must not save the zoomed range
    chart.resumeAll();
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 50);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).max(), 150);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).min, 0);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 4000);

    chart.addPoint(0, 301, 100);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 201);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).max(), 301);
}

TEST(AxisTracking, ResumeLeavesAnAxisThatWasNeverPausedAlone) {
    ChartModel chart = LiveChart();
    for (double x = 0; x <= 250; ++x)
        chart.addPoint(0, x, 100);
    chart.resumeAll();
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 150);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 4000);
}

TEST(AxisTracking, ZoomPausesAndScalesEverySpanAboutItsCentre) {
    struct ZoomCase {
        double factor;
        Range x;
        Range y;
    };
    const std::vector<ZoomCase> cases = {
        {0.5, {175, 225}, {1000, 3000}},
        {2.0, {100, 300}, {-2000, 6000}},
    };
    for (const ZoomCase& c : cases) {
        ChartModel chart = LiveChart();
        for (double x = 0; x <= 250; ++x)
            chart.addPoint(0, x, 100);
        chart.zoomAll(c.factor);
        EXPECT_DOUBLE_EQ(chart.xAxis(0).min, c.x.min) << "factor " << c.factor;
        EXPECT_DOUBLE_EQ(chart.xAxis(0).max(), c.x.max) << "factor " << c.factor;
        EXPECT_DOUBLE_EQ(chart.yAxis(0).min, c.y.min) << "factor " << c.factor;
        EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), c.y.max) << "factor " << c.factor;
        EXPECT_FALSE(chart.xAxis(0).tracking);
        EXPECT_FALSE(chart.yAxis(0).tracking);
    }
}
