// Opening and replotting a 1M-line log, step by step, against gnuplot plotting the
// same file to a PNG in the same run.
//
//   read        ReadLogFile: the file's bytes to the log's text
//   decode      the replot's walk over the text box's lines: split at the comma, TextToFloat
//   decode_text the same on the plain text, without the text box (what a view of our own costs)
//   text_widget replaceText into the text box (a QPlainTextEdit on a page not shown)
//   replot      the addPoint calls, into a plain vector (the chart is measured by its owner)
//   paint       the first paint of both pages afterwards (the text box lays out its lines)
//   line_index  what a compact view of our own would do in place of text_widget: keep
//               the text and index where its lines start (painting then touches only
//               the visible lines)
//   open_total  all of it as the window does it, up to that first paint
#include "bench/MemoLogText.h"
#include "bench/datalog_support.h"
#include "datalog/Replot.h"
#include "numbers/NumberText.h"
#include "tests/datalog/WholeLogFiles.h"

#include <QPlainTextEdit>

#include <memory>
#include <utility>
#include <vector>

namespace {

using MemoPages = WindowPages<QPlainTextEdit, MemoLogText>;

void BM_Read(benchmark::State& state) {
    const QString& path = LargeLogPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(datalog::ReadLogFile(path));
    state.counters["lines"] = kLargeLogLines;
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextWidget(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LargeLogPath());
    for (auto _ : state) {
        state.PauseTiming();
        MemoPages window;
        state.ResumeTiming();
        window.log.replaceText(text);
        state.PauseTiming();
        const double rss = ResidentMegabytes();
        state.counters["rss_MB"] = rss;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextWidget)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_Paint(benchmark::State& state) {
    MeasureFirstPaint<MemoPages>(state, datalog::ReadLogFile(LargeLogPath()));
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_Decode(benchmark::State& state) {
    MemoPages window;
    window.log.replaceText(datalog::ReadLogFile(LargeLogPath()));
    double sum = 0;
    const auto sink = [&sum](double, double y) { sum += y; };
    for (auto _ : state) {
        std::uint64_t counter = 0;
        datalog::ReplotLog(window.log, '.', counter, sink);
        benchmark::DoNotOptimize(counter);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeText(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LargeLogPath());
    std::string value;
    for (auto _ : state) {
        double sum = 0;
        for (const QStringView line : QStringView(text).tokenize(u"\n", Qt::SkipEmptyParts)) {
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0) continue;
            value.clear();
            for (const QChar c : line.sliced(comma + 1))
                value += static_cast<char>(c.unicode());
            sum += numbers::ToSingle(numbers::TextToFloat(value, '.'));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LineIndex(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LargeLogPath());
    for (auto _ : state) {
        QString held = text; // shares the text, as a view of our own would
        std::vector<std::uint32_t> lineStarts{0};
        const QChar* chars = held.constData();
        for (qsizetype i = 0; i < held.size(); ++i)
            if (chars[i] == u'\n') lineStarts.push_back(static_cast<std::uint32_t>(i + 1));
        benchmark::DoNotOptimize(lineStarts.data());
    }
}
BENCHMARK(BM_LineIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Replot(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::pair<double, double>> chart;
        const std::function<void(double, double)> addPoint = [&chart](double x, double y) {
            chart.emplace_back(x, y);
        };
        for (int i = 0; i < kLargeLogLines; ++i)
            addPoint(i, 500.0 + i % 1000 * 0.1);
        benchmark::DoNotOptimize(chart.data());
    }
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole open as the window does it (OpenLogFile's steps, each timed), up to the
// first paint of both pages. Counters: each step's share in milliseconds of CPU.
void BM_OpenTotal(benchmark::State& state) {
    const QString& path = LargeLogPath();
    StepClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MemoPages>();
        std::vector<std::pair<double, double>> chart;
        std::uint64_t sampleCounter = 0;
        const double rssBefore = ResidentMegabytes();
        state.ResumeTiming();

        clock.start();
        const QString text = datalog::ReadLogFile(path);
        clock.lap("read_ms");
        window->log.replaceText(text);
        clock.lap("text_widget_ms");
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
