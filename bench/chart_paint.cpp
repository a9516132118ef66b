// The chart's paints and memory against the number of points held, side by side with the
// way points were kept and traces drawn before the compact series and its block extremes
// (bench/ChartBaseline.h). Paints go offscreen into an image of the widget's size, exactly
// as the widget's paint event does (layout, then the whole chart), so the figures include
// text, axes and legend.
//
//   chart_bench                                  everything (the 30M runs take a while)
//   chart_bench --benchmark_filter=/1000000/     one size

#include "bench/ChartBaseline.h"
#include "chart/AxisRange.h"
#include "chart/AxisTracking.h"
#include "chart/ChartRenderer.h"
#include "chart/ChartWidget.h"
#include "chart/LiveChartSetUp.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const QSize WidgetSize(770, 600);
ScriptedDialogs noDialogs;

// A reading as the sensor gives it: a float, widened to double. A swing of a few hundred
// samples with noise on it, so a zoomed-out column runs most of the plot's height.
double Reading(std::int64_t i) {
    return static_cast<float>(2000 + 1500 * std::sin(static_cast<double>(i) * 0.01) +
                              static_cast<double>(i * 7919 % 97));
}

// What the points are: sample numbers from 0, or a log opened three times (X from 0 again
// at each third).
enum class Data { SampleNumbers, ReopenedTwice };

double XOf(Data data, std::int64_t i, std::int64_t count) {
    return static_cast<double>(data == Data::SampleNumbers ? i : i % (count / 3));
}

double XSpanOf(Data data, std::int64_t count) {
    return static_cast<double>(data == Data::SampleNumbers ? count : count / 3);
}

std::unique_ptr<ChartWidget> LiveChart() {
    auto chart = std::make_unique<ChartWidget>(noDialogs);
    chart->resize(WidgetSize);
    SetUpLiveChart(chart->model(), protocol::SensorType::Distance);
    return chart;
}

// The chart as the window has it, holding `count` points: the chart's own points.
struct Held {
    std::unique_ptr<ChartWidget> chart;
};

// The same chart frame with its trace drawn from a baseline series instead.
struct HeldBaseline {
    std::unique_ptr<ChartWidget> frame; // channel 0 hidden and empty: only its axes count
    BaselineSeries points;
};

// Filling 30M points takes seconds, so each size is filled once and kept for every view.
template <typename T> struct Kept {
    std::int64_t count = -1;
    Data data = Data::SampleNumbers;
    std::unique_ptr<T> held;
};

Held& HeldWith(std::int64_t count, Data data) {
    static Kept<Held> kept;
    if (kept.count != count || kept.data != data) {
        kept.held.reset();
        kept.held = std::make_unique<Held>();
        kept.held->chart = LiveChart();
        for (std::int64_t i = 0; i < count; ++i)
            kept.held->chart->addPoint(0, XOf(data, i, count), Reading(i));
        kept.count = count;
        kept.data = data;
    }
    return *kept.held;
}

HeldBaseline& BaselineWith(std::int64_t count, Data data) {
    static Kept<HeldBaseline> kept;
    if (kept.count != count || kept.data != data) {
        kept.held.reset();
        kept.held = std::make_unique<HeldBaseline>();
        kept.held->frame = LiveChart();
        kept.held->frame->model().channel(0).visible = false;
        for (std::int64_t i = 0; i < count; ++i)
            kept.held->points.append(XOf(data, i, count), Reading(i));
        kept.count = count;
        kept.data = data;
    }
    return *kept.held;
}

enum class View { ZoomedOut, ZoomBoxHalf, Scrolled, Paused, Tracking, FourPerColumn };

const char* NameOf(View view) {
    switch (view) {
    case View::ZoomedOut:
        return "ZoomedOut";
    case View::ZoomBoxHalf:
        return "ZoomBoxOverHalf";
    case View::Scrolled:
        return "Scrolled";
    case View::Paused:
        return "PausedWhilePointsArrive";
    case View::Tracking:
        return "TrackingLast100";
    case View::FourPerColumn:
        return "ZoomedInTo4PerColumn";
    }
    return "";
}

// Sets the axes as the toolbar and the mouse would: paused for every view but tracking.
// `newest` is the X of the newest point, which tracking keeps on the right edge.
void ShowView(ChartModel& chart, View view, double span, double newest) {
    Axis& x = chart.xAxis(0);
    Axis& y = chart.yAxis(0);
    if (view == View::Tracking) {
        chart.resumeAll();
        // The baseline's frame never tracked a point: put it where tracking would be.
        if (!x.hasTracked) ShowRange(x, newest - 100, newest);
        return;
    }
    chart.pauseAll();
    ShowRange(y, 0, 4000);
    switch (view) {
    case View::ZoomedOut:
    case View::Paused:
        ShowRange(x, 0, span);
        break;
    case View::ZoomBoxHalf:
        ShowRange(x, span / 4, 3 * span / 4);
        ShowRange(y, 1000, 3000);
        break;
    case View::Scrolled:
        ShowRange(x, span / 3, span / 3 + span);
        break;
    case View::FourPerColumn:
        ShowRange(x, span / 2, span / 2 + 4 * WidgetSize.width());
        break;
    case View::Tracking:
        break;
    }
}

void PaintWhole(const ChartWidget& chart, QImage& image) {
    QPainter painter(&image);
    PaintChart(painter, chart.model(), chart.chartLayout());
}

// The old way: the chart without its trace, then the trace from every point in view.
void PaintBaseline(const HeldBaseline& held, QImage& image) {
    const ChartModel& model = held.frame->model();
    const ChartLayout layout = held.frame->chartLayout();
    QPainter painter(&image);
    PaintChart(painter, model, layout);
    Channel style = model.channel(0);
    style.visible = true;
    const TraceGeometry geometry =
        BaselineTraceGeometryOf(held.points, style, XScaleOf(model.xAxis(0), layout.plot),
                                YScaleOf(model.yAxis(0), layout.plot), QRectF(layout.plot));
    PaintTrace(painter, style, geometry, layout.plot);
}

void Paint(benchmark::State& state, std::int64_t count, Data data, View view) {
    Held& held = HeldWith(count, data);
    ChartModel& model = held.chart->model();
    std::int64_t next = static_cast<std::int64_t>(model.channel(0).points.size());
    ShowView(model, view, XSpanOf(data, count), static_cast<double>(next - 1));
    QImage image(WidgetSize, QImage::Format_RGB32);
    for (auto _ : state) {
        if (view == View::Paused) {
            held.chart->addPoint(0, static_cast<double>(next), Reading(next));
            ++next;
        }
        PaintWhole(*held.chart, image);
    }
    state.counters["points_held"] = static_cast<double>(model.channel(0).points.size());
}

void PaintTheOldWay(benchmark::State& state, std::int64_t count, Data data, View view) {
    HeldBaseline& held = BaselineWith(count, data);
    ChartModel& model = held.frame->model();
    std::int64_t next = static_cast<std::int64_t>(held.points.size());
    ShowView(model, view, XSpanOf(data, count), static_cast<double>(next - 1));
    QImage image(WidgetSize, QImage::Format_RGB32);
    for (auto _ : state) {
        if (view == View::Paused) {
            held.points.append(static_cast<double>(next), Reading(next));
            ++next;
        }
        PaintBaseline(held, image);
    }
    state.counters["points_held"] = static_cast<double>(held.points.size());
}

// Points added to the live chart one by one, without the repaint (which the widget only
// asks for): what a reading costs the chart in each acquisition tick.
void AddPoint(benchmark::State& state, std::int64_t count) {
    Held& held = HeldWith(count, Data::SampleNumbers);
    ShowView(held.chart->model(), View::Tracking, 0, 0);
    auto next = static_cast<std::int64_t>(held.chart->model().channel(0).points.size());
    for (auto _ : state) {
        held.chart->addPoint(0, static_cast<double>(next), Reading(next));
        ++next;
    }
    state.counters["points_held_at_start"] = static_cast<double>(count);
}

// The live case: one new point, then the repaint it asks for, with the X axis tracking the
// last 100 samples.
void AddPointAndRepaintTracking(benchmark::State& state, std::int64_t count) {
    Held& held = HeldWith(count, Data::SampleNumbers);
    ShowView(held.chart->model(), View::Tracking, 0, 0);
    QImage image(WidgetSize, QImage::Format_RGB32);
    auto next = static_cast<std::int64_t>(held.chart->model().channel(0).points.size());
    for (auto _ : state) {
        held.chart->addPoint(0, static_cast<double>(next), Reading(next));
        ++next;
        PaintWhole(*held.chart, image);
    }
    state.counters["points_held"] = static_cast<double>(count);
}

void AddPointAndRepaintTrackingTheOldWay(benchmark::State& state, std::int64_t count) {
    HeldBaseline& held = BaselineWith(count, Data::SampleNumbers);
    ChartModel& model = held.frame->model();
    auto next = static_cast<std::int64_t>(held.points.size());
    ShowView(model, View::Tracking, 0, static_cast<double>(next - 1));
    QImage image(WidgetSize, QImage::Format_RGB32);
    for (auto _ : state) {
        // What ChartModel::addPoint does, with the point going to the baseline series.
        const double x = static_cast<double>(next);
        const double y = Reading(next);
        held.points.append(x, y);
        TrackValue(model.xAxis(0), x);
        TrackValue(model.yAxis(0), y);
        ++next;
        PaintBaseline(held, image);
    }
    state.counters["points_held"] = static_cast<double>(count);
}

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident memory the points add to the process, per point: measured from an empty chart
// (or series) to the same one filled. Not a timing. Memory freed before is handed back
// first, so it cannot be reused unseen.
template <typename Make, typename Fill>
void MemoryPerPoint(benchmark::State& state, std::int64_t count, Make make, Fill fill) {
    for (auto _ : state) {
        auto held = make();
        malloc_trim(0);
        const long before = ResidentBytes();
        fill(*held, count);
        const long after = ResidentBytes();
        state.counters["bytes_per_point"] =
            static_cast<double>(after - before) / static_cast<double>(count);
        benchmark::DoNotOptimize(held.get());
    }
}

// Sample numbers and float readings, as the window adds them; or points a compact form
// cannot hold (X in steps of a half, Y no float holds).
enum class Points { Readings, Arbitrary };

double XOf(Points points, std::int64_t i) {
    return static_cast<double>(i) * (points == Points::Readings ? 1 : 0.5);
}
double YOf(Points points, std::int64_t i) {
    return Reading(i) + (points == Points::Readings ? 0 : 0.1);
}

void MemoryNow(benchmark::State& state, std::int64_t count, Points points) {
    MemoryPerPoint(state, count, LiveChart, [points](ChartWidget& chart, std::int64_t n) {
        for (std::int64_t i = 0; i < n; ++i)
            chart.addPoint(0, XOf(points, i), YOf(points, i));
    });
}

void MemoryTheOldWay(benchmark::State& state, std::int64_t count, Points points) {
    MemoryPerPoint(
        state, count, [] { return std::make_unique<BaselineSeries>(); },
        [points](BaselineSeries& series, std::int64_t n) {
            for (std::int64_t i = 0; i < n; ++i)
                series.append(XOf(points, i), YOf(points, i));
        });
}

std::string Name(const char* what, const std::string& detail, std::int64_t count) {
    return std::string(what) + (detail.empty() ? "" : "/" + detail) + "/" + std::to_string(count);
}

void RegisterAll() {
    using benchmark::RegisterBenchmark;
    const std::int64_t kSizes[] = {1'000'000, 10'000'000, 30'000'000};

    // Memory first, before any kept chart's memory is around to be reused.
    for (std::int64_t count : kSizes) {
        for (const auto& [points, label] :
             {std::pair{Points::Readings, "Readings"}, std::pair{Points::Arbitrary, "Arbitrary"}}) {
            if (points == Points::Arbitrary && count > 10'000'000) continue;
            RegisterBenchmark(Name("BM_MemoryPerPoint", label, count).c_str(), MemoryNow, count,
                              points)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            RegisterBenchmark(Name("BM_MemoryPerPointTheOldWay", label, count).c_str(),
                              MemoryTheOldWay, count, points)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }

    for (std::int64_t count : {std::int64_t{10'000}, kSizes[0], kSizes[1], kSizes[2]}) {
        for (View view : {View::ZoomedOut, View::ZoomBoxHalf, View::Scrolled, View::Paused,
                          View::Tracking, View::FourPerColumn}) {
            if (count == 10'000 && view != View::Tracking) continue;
            RegisterBenchmark(Name("BM_Paint", NameOf(view), count).c_str(), Paint, count,
                              Data::SampleNumbers, view)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            RegisterBenchmark(Name("BM_PaintTheOldWay", NameOf(view), count).c_str(),
                              PaintTheOldWay, count, Data::SampleNumbers, view)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
        RegisterBenchmark(Name("BM_AddPointAndRepaintTracking", "", count).c_str(),
                          AddPointAndRepaintTracking, count)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        RegisterBenchmark(Name("BM_AddPointAndRepaintTrackingTheOldWay", "", count).c_str(),
                          AddPointAndRepaintTrackingTheOldWay, count)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }

    // Each adds 100,000 points to the chart it is given; the smallest is filled afresh.
    for (std::int64_t count : {std::int64_t{1'000}, kSizes[0], kSizes[1], kSizes[2]}) {
        RegisterBenchmark(Name("BM_AddPoint", "", count).c_str(), AddPoint, count)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(100'000);
    }

    // A log opened three times: X from 0 again at each third, every point in view.
    for (std::int64_t count : {kSizes[0], kSizes[2]}) {
        RegisterBenchmark(Name("BM_Paint", "ZoomedOutReopenedTwice", count).c_str(), Paint, count,
                          Data::ReopenedTwice, View::ZoomedOut)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        RegisterBenchmark(Name("BM_PaintTheOldWay", "ZoomedOutReopenedTwice", count).c_str(),
                          PaintTheOldWay, count, Data::ReopenedTwice, View::ZoomedOut)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
