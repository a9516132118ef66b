// The chart on screen repaints from a kept picture of its frame, with long traces stroked in
// strips: every picture it shows must be the very pixels of the renderer's whole repaint.

#include "chart/ChartFonts.h"
#include "chart/ChartRenderer.h"
#include "chart/ChartToolbar.h"
#include "chart/StrokeInStrips.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/chart/ImageDifference.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A reading that swings across the plot with noise on it, as floats come from the sensor.
double Reading(int i) {
    return static_cast<float>(2000 + 1700 * std::sin(i * 0.07) + (i * 7919 % 97) - 48);
}

class ChartRepaint : public LiveChartTest {
protected:
    // What the chart shows on screen: its own paint, through the frame it keeps.
    QImage shown() { return chart.grab().toImage(); }

    // The renderer's whole repaint in the same format, with the toolbar's buttons over it.
    QImage repainted(QImage::Format format) {
        QImage image(chart.size(), format);
        QPainter painter(&image);
        PaintChart(painter, chart.model(), chart.chartLayout());
        auto* toolbar = chart.findChild<ChartToolbar*>();
        toolbar->render(&painter, toolbar->pos(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void expectSameAsWholeRepaint(const std::string& after) {
        ASSERT_TRUE(MovingPartsClearOfFrame(chart.model(), chart.chartLayout()))
            << "the live chart would be painted whole: nothing here tested the layers";
        const QImage screen = shown();
        const QImage whole = repainted(screen.format());
        EXPECT_TRUE(screen == whole) << "after " << after << ": " << ImageDifference(screen, whole);
    }

    void addReadings(int from, int to) {
        for (int i = from; i <= to; ++i)
            chart.addPoint(0, i, Reading(i));
    }
};

} // namespace

TEST_F(ChartRepaint, ShowsTheWholeRepaintsPixelsAsReadingsComeAndTheViewChanges) {
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"no reading", [] {}},
        {"1 reading", [&] { addReadings(1, 1); }},
        {"2 readings", [&] { addReadings(2, 2); }},
        {"100 readings", [&] { addReadings(3, 100); }},
        {"101 readings: the X axis starts to scroll", [&] { addReadings(101, 101); }},
        {"102 readings", [&] { addReadings(102, 102); }},
        {"5,000 readings", [&] { addReadings(103, 5000); }},
        {"a reading above the Y range", [&] { chart.addPoint(0, 5001, 6500); }},
        {"a resize", [&] { chart.resize(640, 480); }},
        {"a reading after the resize", [&] { addReadings(5002, 5002); }},
        {"a zoom in", [&] { chart.zoomInAll(); }},
        {"a zoom out", [&] { chart.zoomOutAll(); }},
        {"zoomed in until the X labels have decimals",
         [&] {
             for (int i = 0; i < 7; ++i)
                 chart.zoomInAll();
         }},
        {"zoomed out again",
         [&] {
             for (int i = 0; i < 7; ++i)
                 chart.zoomOutAll();
         }},
        {"a pause", [&] { chart.pauseAll(); }},
        {"readings while paused", [&] { addReadings(5003, 5050); }},
        {"the cursor", [&] { chart.showCursor(true); }},
        {"the cursor hidden and tracking resumed",
         [&] {
             chart.showCursor(false);
             chart.resumeAll();
         }},
        {"a reading after resuming", [&] { addReadings(5051, 5051); }},
        {"a new chart title", [&] { chart.model().setTitle("另一个标题"); }},
        {"a reading on the second channel",
         [&] {
             chart.addPoint(1, 5051, 1000);
             chart.addPoint(1, 5052, 3000);
         }},
    };
    for (const Step& step : steps) {
        step.act();
        expectSameAsWholeRepaint(step.what);
        // Once more from the frame now kept.
        expectSameAsWholeRepaint(std::string(step.what) + ", painted again");
    }
}

TEST_F(ChartRepaint, EachReadingOfAScrollingTraceShowsTheWholeRepaintsPixels) {
    addReadings(1, 150);
    for (int i = 151; i <= 170; ++i) {
        addReadings(i, i);
        expectSameAsWholeRepaint("reading " + std::to_string(i));
    }
}

// Paths a trace can take, stroked whole and in strips onto the same picture.
TEST(StrokeInStrips, GivesTheWholeStrokesPixels) {
    TestApplication<QApplication>();
    struct Case {
        const char* what;
        int width;
        std::function<void(QPainterPath&)> draw;
    };
    const auto wave = [](double amplitude, double step) {
        return [amplitude, step](QPainterPath& path) {
            path.moveTo(-30, 200);
            for (double x = -30; x < 700; x += step) {
                const double y = 200 + amplitude * std::sin(x * 0.05);
                const double next = 200 + amplitude * std::sin((x + step) * 0.05);
                path.cubicTo(x + step / 3, y, x + 2 * step / 3, next, x + step, next);
            }
        };
    };
    const std::vector<Case> cases = {
        {"a flat spline", 2, wave(0.4, 6.4)},
        {"a steep spline", 2, wave(190, 6.4)},
        {"a spline of segments wider than a strip", 3, wave(120, 70)},
        {"straight segments going back and forth", 2,
         [](QPainterPath& path) {
             path.moveTo(10, 10);
             for (int i = 0; i < 40; ++i)
                 path.lineTo(i % 2 ? 650 - i * 7 : 20 + i * 9, 10 + i * 9);
         }},
        {"a pen of one pixel", 1, wave(60, 6.4)},
        {"broken runs and a lone point", 4,
         [](QPainterPath& path) {
             path.moveTo(5, 300);
             path.lineTo(140, 90);
             path.lineTo(141, 95);
             path.moveTo(200, 200);
             path.lineTo(200, 200);
             path.moveTo(260, 50);
             path.cubicTo(400, 400, 500, -100, 690, 380);
         }},
    };
    const QRect clip(12, 8, 640, 380);
    for (const Case& c : cases) {
        QPainterPath path;
        c.draw(path);
        const auto stroked = [&](bool inStrips) {
            QImage image(700, 400, QImage::Format_RGB32);
            image.fill(QColor(20, 30, 90));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::red, c.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (inStrips) {
                StrokeInStrips(painter, path, clip, c.width / 2.0 + 2);
            } else {
                painter.setClipRect(clip);
                painter.drawPath(path);
            }
            return image;
        };
        const QImage whole = stroked(false);
        const QImage strips = stroked(true);
        EXPECT_TRUE(whole == strips) << c.what << ": " << ImageDifference(whole, strips);
    }
}
