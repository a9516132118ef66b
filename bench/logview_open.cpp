// Opening and replotting a 1M-line log with the log view on the data page, step by
// step, against gnuplot plotting the same file to a PNG in the same run.
//
//   replace_text  replaceText with the text as ReadLogFile returns it
//   first_paint   the first paint of both pages afterwards
//   open_total    read, replaceText, replot into a vector, first paint of both pages
//
// And a 10M-line text held in memory, as an open of a large log hands it over:
//   BM_ReplaceText10M   replaceText with the text as a QString (UTF-16)
//   BM_SetUtf8Text10M   the same text as UTF-8 bytes, through LogViewText::replaceUtf8Text
//   BM_MemoryOfOpen10M  what either holds afterwards, and its peak on the way
//   BM_FirstPaint10M    the first paint of both pages afterwards
//   BM_Replot10M        ReplotLog over it, every line visited through forEachLine
#include "bench/logview_support.h"
#include "datalog/Replot.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/datalog/WholeLogFiles.h"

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
    MeasureFirstPaint<ViewPages>(state, datalog::ReadLogFile(LargeLogPath()));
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
    for (auto _ : state)
        window.log.replaceText(text);
}
BENCHMARK(BM_ReplaceText10M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same text as the UTF-8 bytes a log file holds, taken in without a UTF-16 copy.
void BM_SetUtf8Text10M(benchmark::State& state) {
    const QByteArray utf8 = MakeLogText(kHugeLogLines).toUtf8();
    ViewPages window;
    for (auto _ : state)
        window.log.replaceUtf8Text(utf8);
}
BENCHMARK(BM_SetUtf8Text10M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Memory of taking in a 10M-line text, given as a QString (range 0) or as UTF-8 (range 1):
// what the view holds afterwards and the peak on the way, beyond the text handed in. Run one
// case per process: freed memory is reused without showing in the resident size.
void BM_MemoryOfOpen10M(benchmark::State& state) {
    const bool utf8 = state.range(0) != 0;
    const QString text = utf8 ? QString() : MakeLogText(kHugeLogLines);
    const QByteArray bytes = utf8 ? MakeLogText(kHugeLogLines).toUtf8() : QByteArray();
    for (auto _ : state) {
        ViewPages window;
        const double before = ResidentMegabytes();
        ResetPeakResident();
        if (utf8)
            window.log.replaceUtf8Text(bytes);
        else
            window.log.replaceText(text);
        state.counters["held_MB"] = ResidentMegabytes() - before;
        state.counters["peak_added_MB"] = PeakResidentMegabytes() - before;
    }
}
BENCHMARK(BM_MemoryOfOpen10M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstPaint10M(benchmark::State& state) {
    MeasureFirstPaint<ViewPages>(state, MakeLogText(kHugeLogLines));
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
