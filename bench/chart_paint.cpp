// Paints offscreen into an image of the widget's size, exactly as the widget's paint event
// does (layout, then the whole chart), so the figures include text, axes and legend.

#include "chart/ChartRenderer.h"
#include "chart/ChartWidget.h"
#include "chart/LiveChartSetUp.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QSize WidgetSize(770, 600);

double Reading(std::int64_t i) {
    return 2000 + 1500 * std::sin(i * 0.01) + (i * 7919 % 97);
}

ScriptedDialogs noDialogs;

std::unique_ptr<ChartWidget> LiveChartWith(std::int64_t points) {
    auto chart = std::make_unique<ChartWidget>(noDialogs);
    chart->resize(WidgetSize);
    SetUpLiveChart(chart->model(), protocol::SensorType::Distance);
    for (std::int64_t i = 0; i < points; ++i)
        chart->addPoint(0, static_cast<double>(i), Reading(i));
    return chart;
}

void Repaint(const ChartWidget& chart, QImage& image) {
    QPainter painter(&image);
    PaintChart(painter, chart.model(), chart.chartLayout());
}

// The live case: one new point, then the repaint it asks for, with the X axis tracking
// the last 100 samples.
void BM_AddPointAndRepaintTracking(benchmark::State& state) {
    const std::int64_t held = state.range(0);
    auto chart = LiveChartWith(held);
    QImage image(WidgetSize, QImage::Format_RGB32);
    std::int64_t next = held;
    for (auto _ : state) {
        chart->addPoint(0, static_cast<double>(next), Reading(next));
        ++next;
        Repaint(*chart, image);
    }
    state.counters["points_held"] = static_cast<double>(held);
}
BENCHMARK(BM_AddPointAndRepaintTracking)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Every point in view: `reloads` runs of X from 0, as after reopening a log that often.
void BM_FullRepaintZoomedOut(benchmark::State& state) {
    const std::int64_t held = state.range(0);
    const std::int64_t reloads = state.range(1);
    const std::int64_t perRun = held / reloads;
    ChartWidget chart(noDialogs);
    chart.resize(WidgetSize);
    SetUpLiveChart(chart.model(), protocol::SensorType::Distance);
    for (std::int64_t i = 0; i < held; ++i)
        chart.addPoint(0, static_cast<double>(i % perRun), Reading(i));
    chart.model().pauseAll();
    chart.model().xAxis(0).min = 0;
    chart.model().xAxis(0).span = static_cast<double>(perRun);
    QImage image(WidgetSize, QImage::Format_RGB32);
    for (auto _ : state)
        Repaint(chart, image);
    state.counters["points_held"] = static_cast<double>(held);
}
BENCHMARK(BM_FullRepaintZoomedOut)
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 3})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident memory the points add to the process, per point. Not a timing.
void BM_MemoryPerPoint(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        const long before = ResidentBytes();
        auto chart = LiveChartWith(count);
        const long after = ResidentBytes();
        state.counters["bytes_per_point"] =
            static_cast<double>(after - before) / static_cast<double>(count);
        benchmark::DoNotOptimize(chart->model().channel(0).points.size());
    }
}
BENCHMARK(BM_MemoryPerPoint)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
