// The chart's trace of millions of points, drawn from its block extremes, against drawings
// that look at every point: to the pixel against the per-column drawing that visits every
// point, and within a pixel against a line through every pair of neighbouring points.

#include "chart/AxisRange.h"
#include "chart/ChartFonts.h"
#include "chart/ChartLayout.h"
#include "chart/ChartRenderer.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/chart/ImageDifference.h"
#include "tests/chart/TraceReference.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPoints = 2'000'000;

// A reading as the sensor gives it: a float, widened. A slow swing with noise on it.
double Reading(std::size_t i) {
    return static_cast<float>(2000 + 1200 * std::sin(static_cast<double>(i) * 2e-6) +
                              static_cast<double>(i * 7919 % 601));
}

struct View {
    const char* what;
    std::function<void(ChartModel&)> show;
};

void ShowX(ChartModel& chart, double from, double to) {
    chart.pauseAll();
    ShowRange(chart.xAxis(0), from, to);
}

void ShowY(ChartModel& chart, double from, double to) {
    chart.pauseAll();
    ShowRange(chart.yAxis(0), from, to);
}

// Each view starts from the live chart's own Y range.
void Show(ChartModel& chart, const View& view) {
    if (!chart.yAxis(0).tracking) ShowRange(chart.yAxis(0), 0, 4000);
    view.show(chart);
}

// Any pixel with some of the trace's red in it, antialiased edges included.
bool IsReddish(QColor c) {
    return c.red() > 60 && c.red() > c.green() + 40;
}

// The trace's pixels in `a` that have no pixel with the trace in it in `b` within one pixel
// (across, up, down or diagonally).
int UnmatchedTracePixels(const QImage& a, const QImage& b, const QRect& plot) {
    int unmatched = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x) {
            if (!IsRed(a.pixelColor(x, y))) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = b.valid(x + dx, y + dy) && IsReddish(b.pixelColor(x + dx, y + dy));
            if (!near) ++unmatched;
        }
    return unmatched;
}

class TracePicture : public LiveChartTest {
protected:
    ChartModel& model() { return chart.model(); }
    Channel& trace() { return model().channel(0); }
    ChartLayout layout() const {
        return LayOutChart(chart.model(), QRect(QPoint(0, 0), chart.pictureSize()), 0);
    }

    void addReadings(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            chart.addPoint(0, static_cast<double>(i), Reading(i));
    }

    // The chart's picture with its own trace left out and `draw` doing the trace instead.
    QImage pictureWith(const std::function<void(QPainter&, const QRect&, const ScaleMap&,
                                                const ScaleMap&)>& draw) {
        trace().visible = false;
        QImage image = chart.picture();
        trace().visible = true;
        const ChartLayout l = layout();
        QPainter painter(&image);
        draw(painter, l.plot, XScaleOf(model().xAxis(0), l.plot),
             YScaleOf(model().yAxis(0), l.plot));
        return image;
    }

    QImage everyPointEnvelope() {
        return pictureWith(
            [this](QPainter& painter, const QRect& plot, const ScaleMap& x, const ScaleMap& y) {
                PaintTrace(painter, trace(), EveryPointEnvelope(trace(), x, y, plot), plot);
            });
    }

    QImage everySegment() {
        return pictureWith(
            [this](QPainter& painter, const QRect& plot, const ScaleMap& x, const ScaleMap& y) {
                DrawEverySegment(painter, trace().points, x, y, plot, ColorOf(trace().color));
            });
    }

    void expectSameAsEveryPoint(const char* what) {
        const QImage image = chart.picture();
        const QImage reference = everyPointEnvelope();
        EXPECT_TRUE(image == reference) << what << ": " << ImageDifference(image, reference);
        EXPECT_GT(CountPixels(image, layout().plot, IsRed), 0) << what << ": no trace drawn";
    }
};

} // namespace

TEST_F(TracePicture, MillionsOfPointsAtEveryZoomLookAsWhenEveryPointIsVisited) {
    addReadings(0, kPoints);
    const double n = kPoints;
    const std::vector<View> views = {
        {"fully zoomed out", [n](ChartModel& c) { ShowX(c, 0, n); }},
        {"a zoom box over half the data",
         [n](ChartModel& c) {
             ShowX(c, n / 4, 3 * n / 4);
             ShowY(c, 1000, 3000);
         }},
        {"scrolled a third to the right, past the newest point",
         [n](ChartModel& c) {
             ShowX(c, 0, n);
             ScrollBy(c.xAxis(0), n / 3);
         }},
        {"scrolled before the first point", [n](ChartModel& c) { ShowX(c, -n / 3, 2 * n / 3); }},
        {"zoomed in to about 10 points a column", [](ChartModel& c) { ShowX(c, 123457, 129457); }},
        {"zoomed in to about 70 points a column", [](ChartModel& c) { ShowX(c, 1e6, 1.042e6); }},
        {"the Y axis cutting the trace", [n](ChartModel& c) {
             ShowX(c, 0, n);
             ShowY(c, 2500, 2600);
         }}};
    for (const View& view : views) {
        Show(model(), view);
        expectSameAsEveryPoint(view.what);
    }
}

TEST_F(TracePicture, PointsArrivingWhilePausedLookAsWhenEveryPointIsVisited) {
    addReadings(0, kPoints / 2);
    ShowX(model(), kPoints / 4.0, kPoints);
    expectSameAsEveryPoint("paused with half the view still empty");
    addReadings(kPoints / 2, kPoints);
    expectSameAsEveryPoint("paused, the view filled since");
}

TEST_F(TracePicture, ReopenedLogsXGoingBackAndBrokenReadingsLookAsWhenEveryPointIsVisited) {
    struct Data {
        const char* what;
        std::size_t count;
        double (*x)(std::size_t);
        double (*y)(std::size_t);
        double xFrom, xTo;
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Data> cases = {
        {"a log reopened twice: X from 0 again, mid-block", 3 * 333'333,
         [](std::size_t i) { return static_cast<double>(i % 333'333); }, Reading, 0, 333'333},
        {"X going back at every point", 200'000,
         [](std::size_t i) { return 200'000.0 - static_cast<double>(i); }, Reading, 0, 200'000},
        {"readings that are not numbers break the trace", 1'000'000,
         [](std::size_t i) { return static_cast<double>(i); },
         [](std::size_t i) {
             return i % 100'003 < 3 ? kNaN : i % 77'777 == 0 ? 1e300 : Reading(i);
         },
         0, 1'000'000},
        {"values no float holds", 1'000'000,
         [](std::size_t i) { return static_cast<double>(i) * 0.1; },
         [](std::size_t i) { return Reading(i) + 0.1; }, 0, 100'000}};
    for (const Data& data : cases) {
        trace().points = PointSeries();
        for (std::size_t i = 0; i < data.count; ++i)
            chart.addPoint(0, data.x(i), data.y(i));
        ShowX(model(), data.xFrom, data.xTo);
        ShowY(model(), 0, 4000);
        expectSameAsEveryPoint(data.what);
    }
}

TEST_F(TracePicture, OneSpikeAmongMillionsOfFlatPointsStaysVisible) {
    constexpr std::size_t kSpike = 1'234'567;
    for (std::size_t i = 0; i < kPoints; ++i)
        chart.addPoint(0, static_cast<double>(i), i == kSpike ? 3500 : 2000);
    trace().lineWidth = 1;
    trace().interpolation = Interpolation::Straight;
    const std::vector<View> views = {
        {"fully zoomed out", [](ChartModel& c) { ShowX(c, 0, kPoints); }},
        {"a zoom box over half the data", [](ChartModel& c) { ShowX(c, 0.5e6, 1.5e6); }},
        {"the spike on the left edge", [](ChartModel& c) { ShowX(c, kSpike, kSpike + 0.7e6); }}};
    for (const View& view : views) {
        Show(model(), view);
        expectSameAsEveryPoint(view.what);

        const QImage image = chart.picture();
        const QRect plot = layout().plot;
        const ScaleMap x = XScaleOf(model().xAxis(0), plot);
        const ScaleMap y = YScaleOf(model().yAxis(0), plot);
        const int column = static_cast<int>(std::floor(x.toPixel(kSpike)));
        const int top = static_cast<int>(std::lround(y.toPixel(3500)));
        const int flat = static_cast<int>(std::lround(y.toPixel(2000)));
        for (const auto& [picture, name] :
             {std::pair{image, "the chart"}, std::pair{everySegment(), "every segment"}}) {
            // The whole height of the spike is drawn in its column or beside it.
            for (int row = top + 1; row < flat; ++row)
                EXPECT_GT(CountPixels(picture, QRect(column - 1, row, 3, 1), IsRed), 0)
                    << view.what << ", " << name << ": row " << row << " of the spike is missing";
        }
    }
}

TEST_F(TracePicture, TheTraceLiesWithinAPixelOfALineThroughEveryPoint) {
    addReadings(0, kPoints);
    trace().lineWidth = 1;
    trace().interpolation = Interpolation::Straight;
    const double n = kPoints;
    const std::vector<View> views = {
        {"tracking the last 100 samples", [](ChartModel&) {}},
        {"fully zoomed out", [n](ChartModel& c) { ShowX(c, 0, n); }},
        {"a zoom box over half the data",
         [n](ChartModel& c) {
             ShowX(c, n / 4, 3 * n / 4);
             ShowY(c, 1000, 3000);
         }},
        {"scrolled a third to the right",
         [n](ChartModel& c) {
             ShowX(c, 0, n);
             ScrollBy(c.xAxis(0), n / 3);
         }},
        {"zoomed in to about 10 points a column", [](ChartModel& c) { ShowX(c, 123457, 129457); }},
        {"zoomed in to 2 points a column", [](ChartModel& c) { ShowX(c, 500'000, 501'200); }}};
    for (const View& view : views) {
        Show(model(), view);
        const QImage image = chart.picture();
        const QImage reference = everySegment();
        const QRect plot = layout().plot;
        EXPECT_GT(CountPixels(image, plot, IsRed), plot.width()) << view.what;
        EXPECT_EQ(UnmatchedTracePixels(image, reference, plot), 0) << view.what;
        EXPECT_EQ(UnmatchedTracePixels(reference, image, plot), 0) << view.what;
    }
}

TEST_F(TracePicture, XWhoseMapCannotBeBisectedLooksAsWhenEveryPointIsVisited) {
    // Near the top of the double range the map's arithmetic overflows for other X, so the
    // chart cannot rely on pixels following X and looks at each point.
    for (std::size_t i = 0; i < 10'000; ++i)
        chart.addPoint(0, 1e308, Reading(i));
    model().pauseAll();
    model().xAxis(0).min = 1e308;
    model().xAxis(0).span = 200;
    ShowY(model(), 0, 4000);
    expectSameAsEveryPoint("every X at 1e308");
}
