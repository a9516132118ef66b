#include "chart/ChartModel.h"
#include "chart/ObjectNaming.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Show(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += '[';
        text += name;
        text += ']';
    }
    return text;
}

} // namespace

TEST(ObjectNaming, OneMoreThanTheHighestNumberOfThatKind) {
    struct Case {
        const char* kind;
        std::vector<std::string> existing;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Channel", {}, "Channel 1"},
        {"Channel", {"Channel 1"}, "Channel 2"},
        {"Channel", {"Channel 1", "Channel 5", "Channel 3"}, "Channel 6"},
        {"Channel", {"Channel 2"}, "Channel 3"},
        {"X-Axis", {"Y-Axis 7", "X-Axis 2"}, "X-Axis 3"},
        {"Y-Axis", {"X-Axis 7"}, "Y-Axis 1"},
        {"Channel",
         {"Channel", "Channel x", "Channel -4", "Channel 2a", "Channel  3", "MyChannel 3",
          "Channel4"},
         "Channel 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextObjectName(c.kind, c.existing), c.expected)
            << c.kind << " among " << Show(c.existing);
}

TEST(ChartModel, StartsWithTheStoredLayout) {
    const ChartModel chart;
    ASSERT_EQ(chart.yAxisCount(), 1);
    ASSERT_EQ(chart.xAxisCount(), 1);
    ASSERT_EQ(chart.channelCount(), 1);
    EXPECT_EQ(chart.yAxis(0).name, "Y-Axis 1");
    EXPECT_EQ(chart.yAxis(0).title, "Y-Axis 1");
    EXPECT_EQ(chart.xAxis(0).name, "X-Axis 1");
    EXPECT_EQ(chart.channel(0).name, "Channel 1");
    EXPECT_EQ(chart.channel(0).title, "Channel 1");
    EXPECT_EQ(chart.channel(0).xAxisName, "X-Axis 1");
    EXPECT_EQ(chart.channel(0).yAxisName, "Y-Axis 1");
    EXPECT_EQ(chart.grid().xAxisName, "X-Axis 1");
    EXPECT_EQ(chart.grid().yAxisName, "Y-Axis 1");
    EXPECT_EQ(chart.cursor().channelName, "Channel 1");
    EXPECT_FALSE(chart.cursor().visible);
}

TEST(ChartModel, NewChannelBindsToTheFirstAxesThatExistThen) {
    ChartModel chart;
    chart.addXAxis();
    chart.removeAllChannels();
    EXPECT_EQ(chart.channel(chart.addChannel()).name, "Channel 1");
    EXPECT_EQ(chart.channel(0).xAxisName, "X-Axis 1");

    chart.removeAllXAxes();
    const int orphan = chart.addChannel();
    EXPECT_EQ(chart.channel(orphan).name, "Channel 2");
    EXPECT_EQ(chart.channel(orphan).xAxisName, "");
    EXPECT_EQ(chart.channel(orphan).yAxisName, "Y-Axis 1");

    chart.addXAxis(); // an axis appearing later does not bind a channel with no name
    EXPECT_EQ(chart.channel(orphan).xAxisName, "");
    EXPECT_EQ(chart.findXAxis(""), nullptr);
}

TEST(ChartModel, BindingByNameSurvivesRemovalAndComesBack) {
    ChartModel chart;
    chart.removeAllXAxes();
    ASSERT_EQ(chart.findXAxis(chart.channel(0).xAxisName), nullptr);

    // With no X axis the channel tracks only its Y axis.
    chart.addPoint(0, 500, 700);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 700);

    const int index = chart.addXAxis();
    EXPECT_EQ(chart.xAxis(index).name, "X-Axis 1");
    EXPECT_EQ(chart.xAxis(index).title, "X-Axis 1");
    EXPECT_EQ(chart.findXAxis(chart.channel(0).xAxisName), &chart.xAxis(index));
    chart.addPoint(0, 500, 700);
    EXPECT_DOUBLE_EQ(chart.xAxis(index).min, 500); // its first value, outside 0..100
}

TEST(ChartModel, PointsAreKeptInOrderWithRunningFigures) {
    ChartModel chart;
    const std::vector<std::pair<double, double>> added = {{5, 10}, {7, -2}, {0, 4}, {2, 8}};
    for (const auto& [x, y] : added)
        chart.addPoint(0, x, y);

    const PointSeries& points = chart.channel(0).points;
    ASSERT_EQ(points.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(points.x(i), added[i].first) << "point " << i;
        EXPECT_EQ(points.y(i), added[i].second) << "point " << i;
    }
    EXPECT_EQ(points.runStarts(), (std::vector<std::size_t>{0, 2}));
    EXPECT_DOUBLE_EQ(points.xFigures().min, 0);
    EXPECT_DOUBLE_EQ(points.xFigures().max, 7);
    EXPECT_DOUBLE_EQ(points.xFigures().mean, 3.5);
    EXPECT_DOUBLE_EQ(points.yFigures().min, -2);
    EXPECT_DOUBLE_EQ(points.yFigures().max, 10);
    EXPECT_DOUBLE_EQ(points.yFigures().mean, 5);
}

TEST(ChartModel, AFullChannelRefusesThePointAndChangesNothing) {
    ChartModel chart;
    chart.setPointLimit(3);
    for (double x : {1.0, 2.0, 3.0})
        chart.addPoint(0, x, 10);
    int notices = 0;
    chart.setChangeListener([&] { ++notices; });

    try {
        chart.addPoint(0, 1000, 99999);
        FAIL() << "a fourth point was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Exceed Maximum List Size");
    }
    EXPECT_EQ(chart.channel(0).points.size(), 3u);
    EXPECT_DOUBLE_EQ(chart.channel(0).points.xFigures().max, 3);
    EXPECT_DOUBLE_EQ(chart.xAxis(0).min, 0);
    EXPECT_DOUBLE_EQ(chart.yAxis(0).max(), 100);
    EXPECT_EQ(notices, 0);
}

TEST(ChartModel, EveryAddedPointAsksForARedraw) {
    ChartModel chart;
    int notices = 0;
    chart.setChangeListener([&] { ++notices; });
    chart.addPoint(0, 1, 1); // inside the range: no axis moves, the trace still changes
    EXPECT_EQ(notices, 1);
}

namespace {

void ExpectSameAxis(const Axis& a, const Axis& b, const std::string& what) {
    EXPECT_EQ(a.min, b.min) << what;
    EXPECT_EQ(a.span, b.span) << what;
    EXPECT_EQ(a.hasTracked, b.hasTracked) << what;
    EXPECT_EQ(a.tracking, b.tracking) << what;
}

} // namespace

// A replot's points in one call move the axes as adding each does, and ask for one redraw;
// a channel that fills up takes what fits, then refuses the rest as addPoint does.
TEST(ChartModel, PointsInOneCallAreAddedAsOneByOne) {
    struct Case {
        const char* what;
        TrackingStyle style;
        bool livePointsFirst;
        std::size_t limit;
    };
    const Case cases[] = {
        {"scrolling axes", TrackingStyle::SmoothScroll, false, ChartModel::LargestPointCount},
        {"widening axes, after live points", TrackingStyle::ScaleMinMax, true,
         ChartModel::LargestPointCount},
        {"a channel that fills up", TrackingStyle::SmoothScroll, true, 5'000},
        {"a channel already full", TrackingStyle::SmoothScroll, true, 3},
    };
    std::vector<float> ys;
    for (int i = 0; i < 9'000; ++i)
        ys.push_back(static_cast<float>(i % 700) * 1.5f - 300);
    for (const Case& c : cases) {
        ChartModel bulk;
        ChartModel each;
        for (ChartModel* chart : {&bulk, &each}) {
            chart->setPointLimit(c.limit);
            chart->xAxis(0).trackingStyle = chart->yAxis(0).trackingStyle = c.style;
            if (c.livePointsFirst)
                for (double x : {0.0, 1.0, 2.0})
                    chart->addPoint(0, x, 1000 + x);
        }
        int notices = 0;
        bulk.setChangeListener([&] { ++notices; });
        std::string bulkError;
        std::string eachError;
        try {
            bulk.addPoints(0, 0, ys);
        } catch (const std::runtime_error& error) {
            bulkError = error.what();
        }
        try {
            for (std::size_t i = 0; i < ys.size(); ++i)
                each.addPoint(0, static_cast<double>(i), ys[i]);
        } catch (const std::runtime_error& error) {
            eachError = error.what();
        }
        EXPECT_EQ(bulkError, eachError) << c.what;
        const PointSeries& a = bulk.channel(0).points;
        const PointSeries& b = each.channel(0).points;
        ASSERT_EQ(a.size(), b.size()) << c.what;
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(a.x(i) == b.x(i) && a.y(i) == b.y(i)) << c.what << ": point " << i;
        ExpectSameAxis(bulk.xAxis(0), each.xAxis(0), std::string(c.what) + ", X");
        ExpectSameAxis(bulk.yAxis(0), each.yAxis(0), std::string(c.what) + ", Y");
        EXPECT_EQ(notices, a.size() > (c.livePointsFirst ? 3u : 0u) ? 1 : 0) << c.what;
    }
}
