// Opening and replotting a 1M-line log with the log view on the data page, step by
// step, against gnuplot plotting the same file to a PNG in the same run.
//
//   replace_text  replaceText with the text as ReadLogFile returns it
//   first_paint   the first paint of both pages afterwards
//   open_total    read, replaceText, replot into a vector, first paint of both pages
//
// And a 10M-line text held in memory, as an open of a large log hands it over:
//   BM_ReplaceText10M  replaceText with the text as a QString (UTF-16)
//   BM_SetUtf8Text10M  the same text as UTF-8 bytes, through LogViewText::replaceUtf8Text
//   BM_FirstPaint10M   the first paint of both pages afterwards
//   BM_Replot10M       ReplotLog over it, every line visited through forEachLine
// with the resident size after it and the peak the step added (`peak_added_MB`).
#include "bench/logview_support.h"
#include "datalog/Replot.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using ViewPages = WindowPages<LogView, LogViewText>;

void BM_ReplaceText(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LargeLogPath());
    ViewPages window;
    for (auto _ : state)
        window.log.replaceText(text);
    state.counters["rss_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_ReplaceText)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_FirstPaint(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LargeLogPath());
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ViewPages>();
        window->log.replaceText(text);
        state.ResumeTiming();
        window->paintBothPages();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The whole open as the window does it, up to the first paint of both pages; each
// step's CPU milliseconds as a counter.
void BM_OpenTotal(benchmark::State& state) {
    const QString& path = LargeLogPath();
    StepClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ViewPages>();
        std::vector<std::pair<double, double>> chart;
        std::uint64_t sampleCounter = 0;
        const double rssBefore = ResidentMegabytes();
        state.ResumeTiming();

        clock.start();
        const QString text = datalog::ReadLogFile(path);
        clock.lap("read_ms");
        window->log.replaceText(text);
        clock.lap("replace_text_ms");
        datalog::ReplotLog(window->log, '.', sampleCounter,
                           [&chart](double x, double y) { chart.emplace_back(x, y); });
        clock.lap("decode_replot_ms");
        window->paintBothPages();
        clock.lap("paint_ms");

        state.PauseTiming();
        state.counters["points"] = static_cast<double>(chart.size());
        state.counters["rss_added_MB"] = ResidentMegabytes() - rssBefore;
        window.reset();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_OpenTotal)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

constexpr int kHugeLogLines = 10'000'000;

void BM_ReplaceText10M(benchmark::State& state) {
    const QString text = MakeLogText(kHugeLogLines);
    ViewPages window;
    double peakAdded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.log.replaceText(QString());
        const double before = ResidentMegabytes();
        ResetPeakResident();
        state.ResumeTiming();
        window.log.replaceText(text);
        state.PauseTiming();
        peakAdded = std::max(peakAdded, PeakResidentMegabytes() - before);
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = ResidentMegabytes();
    state.counters["peak_added_MB"] = peakAdded;
}
BENCHMARK(BM_ReplaceText10M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same text as the UTF-8 bytes a log file holds, taken in without a UTF-16 copy.
void BM_SetUtf8Text10M(benchmark::State& state) {
    const QByteArray utf8 = MakeLogText(kHugeLogLines).toUtf8();
    ViewPages window;
    double peakAdded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.log.replaceText(QString());
        const double before = ResidentMegabytes();
        ResetPeakResident();
        state.ResumeTiming();
        window.log.replaceUtf8Text(utf8);
        state.PauseTiming();
        peakAdded = std::max(peakAdded, PeakResidentMegabytes() - before);
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = ResidentMegabytes();
    state.counters["peak_added_MB"] = peakAdded;
}
BENCHMARK(BM_SetUtf8Text10M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_FirstPaint10M(benchmark::State& state) {
    const QString text = MakeLogText(kHugeLogLines);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ViewPages>();
        window->log.replaceText(text);
        state.ResumeTiming();
        window->paintBothPages();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint10M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The replot of a 10M-line log: every line visited through LogText::forEachLine.
void BM_Replot10M(benchmark::State& state) {
    ViewPages window;
    window.log.replaceText(MakeLogText(kHugeLogLines));
    std::vector<std::pair<double, double>> chart;
    chart.reserve(kHugeLogLines);
    for (auto _ : state) {
        chart.clear();
        std::uint64_t sampleCounter = 0;
        datalog::ReplotLog(window.log, '.', sampleCounter,
                           [&chart](double x, double y) { chart.emplace_back(x, y); });
    }
    state.counters["points"] = static_cast<double>(chart.size());
}
BENCHMARK(BM_Replot10M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_Gnuplot(benchmark::State& state) {
    PlotLargeLogWithGnuplot(state);
}
BENCHMARK(BM_Gnuplot)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

DATALOG_BENCHMARK_MAIN()
