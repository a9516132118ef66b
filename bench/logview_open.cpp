// Opening and replotting a 1M-line log with the log view on the data page, step by
// step, against gnuplot plotting the same file to a PNG in the same run.
//
//   replace_text  replaceText with the text as ReadLogFile returns it
//   first_paint   the first paint of both pages afterwards
//   open_total    read, replaceText, replot into a vector, first paint of both pages
#include "bench/datalog_support.h"
#include "datalog/Replot.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"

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

void BM_Gnuplot(benchmark::State& state) {
    PlotLargeLogWithGnuplot(state);
}
BENCHMARK(BM_Gnuplot)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

DATALOG_BENCHMARK_MAIN()
