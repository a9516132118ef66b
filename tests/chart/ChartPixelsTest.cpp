#include "chart/ChartLayout.h"
#include "tests/chart/ChartTestSupport.h"

#include <QPainter>

namespace {

class ChartPixels : public LiveChartTest {
protected:
    QImage render() const { return chart.picture(); }
    ChartLayout layout() const {
        return LayOutChart(chart.model(), QRect(QPoint(0, 0), chart.pictureSize()), 0);
    }
};

} // namespace

TEST_F(ChartPixels, BackgroundRunsFromBlueAtTheTopToBlackAtTheBottom) {
    const QImage image = render();
    const int x = kBevelWidth + 1; // in the outer margin, where nothing is drawn over it
    const int top = kBevelWidth;
    const int bottom = image.height() - 1 - kBevelWidth;
    EXPECT_GE(image.pixelColor(x, top).blue(), 250);
    EXPECT_LE(image.pixelColor(x, bottom).blue(), 5);
    int previousBlue = 256;
    for (int y = top; y <= bottom; y += 20) {
        const QColor c = image.pixelColor(x, y);
        EXPECT_LE(c.blue(), previousBlue) << "row " << y;
        EXPECT_EQ(c.red(), 0) << "row " << y;
        EXPECT_EQ(c.green(), 0) << "row " << y;
        previousBlue = c.blue();
    }
}

TEST_F(ChartPixels, LegendShowsEachChannelsLineInItsColour) {
    const QImage image = render();
    const ChartLayout l = layout();
    ASSERT_EQ(l.legendRows.size(), 2u);
    EXPECT_EQ(l.legendRows[0].channel, 0);
    EXPECT_EQ(l.legendRows[1].channel, 1);
    EXPECT_GT(CountPixels(image, l.legendRows[0].line, IsRed), 10);
    EXPECT_EQ(CountPixels(image, l.legendRows[0].line, IsYellow), 0);
    EXPECT_GT(CountPixels(image, l.legendRows[1].line, IsYellow), 10);
    EXPECT_EQ(CountPixels(image, l.legendRows[1].line, IsRed), 0);
    // The titles beside them are written in white.
    const auto isWhite = [](QColor c) {
        return c.red() > 200 && c.green() > 200 && c.blue() > 200;
    };
    EXPECT_GT(CountPixels(image, l.legendRows[0].text, isWhite), 5);
}

TEST_F(ChartPixels, OnePointDrawsNothingAndTwoDrawTheTrace) {
    const QRect plot = layout().plot;
    EXPECT_EQ(CountPixels(render(), plot, IsRed), 0);
    chart.addPoint(0, 10, 1000);
    EXPECT_EQ(CountPixels(render(), plot, IsRed), 0);
    chart.addPoint(0, 90, 3000);
    EXPECT_GT(CountPixels(render(), plot, IsRed), 200);
}

TEST_F(ChartPixels, XAxisLabelsAreRedAndTheYAxisLabelsWhite) {
    const QImage image = render();
    const ChartLayout l = layout();
    ASSERT_EQ(l.xAxes.size(), 1u);
    ASSERT_EQ(l.yAxes.size(), 1u);
    EXPECT_GT(CountPixels(image, l.xAxes[0].rect, IsRed), 20);
    EXPECT_EQ(CountPixels(image, l.yAxes[0].rect, IsRed), 0);
}

TEST_F(ChartPixels, TraceStaysInsideThePlotArea) {
    for (double x = 0; x <= 100; ++x)
        chart.addPoint(0, x, x < 50 ? -1e6 : 1e6);
    chart.model().pauseAll();
    chart.model().yAxis(0).min = 0; // points far outside, the range kept at 0..4000
    chart.model().yAxis(0).span = 4000;
    const QImage image = render();
    const ChartLayout l = layout();
    const int inPlot = CountPixels(image, l.plot, IsRed);
    const int elsewhere = CountPixels(image, l.legendRows[0].line, IsRed) +
                          // its red labels, the outermost centred on the plot's edges
                          CountPixels(image, l.xAxes[0].rect.adjusted(-40, 0, 40, 0), IsRed);
    EXPECT_GT(inPlot, 0);
    EXPECT_EQ(CountPixels(image, image.rect(), IsRed), inPlot + elsewhere);
}
