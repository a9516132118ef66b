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
#include "LogFile.h"
#include "MemoLogText.h"
#include "NumberText.h"
#include "Replot.h"
#include "datalog_support.h"

#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

constexpr int kLines = 1'000'000;

struct LogFileOnDisk {
    QTemporaryDir dir;
    QString path = dir.filePath("log.csv");
    LogFileOnDisk() { datalog::SaveLogFile(MakeLogText(kLines), path); }
};

const QString& LogPath() {
    static LogFileOnDisk file;
    return file.path;
}

double ThreadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ChildCpuMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// CPU time per step, averaged over the iterations: shares that hold however busy the
// machine is.
class StepClock {
public:
    void start() { last_ = ThreadCpuMilliseconds(); }
    void lap(const char* step) {
        const double now = ThreadCpuMilliseconds();
        totals_[step] += now - last_;
        last_ = now;
    }
    void report(benchmark::State& state) const {
        for (const auto& [step, total] : totals_)
            state.counters[step] = total / static_cast<double>(state.iterations());
    }

private:
    double last_ = 0;
    std::map<std::string, double> totals_;
};

// The two pages of the window: the chart (a stand-in here; the chart is measured by
// its owner) is current, as when the operator watches it, and the memo waits on the
// data page.
struct WindowPages {
    QTabWidget pages;
    QWidget* chartPage = new QWidget;
    QPlainTextEdit* memo = new QPlainTextEdit;
    MemoLogText log{*memo};
    WindowPages() {
        pages.addTab(chartPage, QStringLiteral("曲      线"));
        pages.addTab(memo, QStringLiteral("数      据"));
        pages.resize(760, 520);
        pages.show();
        QApplication::processEvents();
    }
};

// The first paint of both pages. The memo lays its lines out when its page is first
// shown, which is most of the cost.
void PaintBothPages(WindowPages& window) {
    QImage image(window.pages.size(), QImage::Format_ARGB32_Premultiplied);
    window.pages.setCurrentWidget(window.chartPage);
    window.pages.render(&image);
    window.pages.setCurrentWidget(window.memo);
    QApplication::processEvents();
    window.pages.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_Read(benchmark::State& state) {
    const QString& path = LogPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(datalog::ReadLogFile(path));
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextWidget(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LogPath());
    for (auto _ : state) {
        state.PauseTiming();
        WindowPages window;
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
    const QString text = datalog::ReadLogFile(LogPath());
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<WindowPages>();
        window->log.replaceText(text);
        state.ResumeTiming();
        PaintBothPages(*window);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_Decode(benchmark::State& state) {
    WindowPages window;
    window.log.replaceText(datalog::ReadLogFile(LogPath()));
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
    const QString text = datalog::ReadLogFile(LogPath());
    std::string value;
    for (auto _ : state) {
        double sum = 0;
        for (const QStringView line : QStringView(text).tokenize(u"\r\n", Qt::SkipEmptyParts)) {
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0) continue;
            value.clear();
            for (const QChar c : line.sliced(comma + 1))
                value += static_cast<char>(c.unicode());
            sum += datalog::ToSingle(datalog::TextToFloat(value, '.'));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LineIndex(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LogPath());
    for (auto _ : state) {
        QString held = text; // shares the text, as a view of our own would
        std::vector<std::uint32_t> lineStarts{0};
        const QChar* chars = held.constData();
        for (qsizetype i = 0; i + 1 < held.size(); ++i)
            if (chars[i] == u'\r' && chars[i + 1] == u'\n')
                lineStarts.push_back(static_cast<std::uint32_t>(i + 2));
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
        for (int i = 0; i < kLines; ++i)
            addPoint(i, 500.0 + i % 1000 * 0.1);
        benchmark::DoNotOptimize(chart.data());
    }
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole open as the window does it (OpenLogFile's steps, each timed), up to the
// first paint of both pages. Counters: each step's share in milliseconds of CPU.
void BM_OpenTotal(benchmark::State& state) {
    const QString& path = LogPath();
    StepClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<WindowPages>();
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
        PaintBothPages(*window);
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

// gnuplot is another process: its wall time is the figure to compare with.
void BM_Gnuplot(benchmark::State& state) {
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    if (gnuplot.isEmpty()) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    const QString& path = LogPath();
    QTemporaryDir out;
    const QString script = QStringLiteral("set terminal png\n"
                                          "set output '%1'\n"
                                          "set datafile separator \",\"\n"
                                          "plot '%2' using 0:2 with lines\n")
                               .arg(out.filePath("plot.png"), path);
    double childCpuMs = 0;
    for (auto _ : state) {
        const double childBefore = ChildCpuMilliseconds();
        QProcess process;
        process.start(gnuplot, {});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        if (process.exitCode() != 0 || !QFile::exists(out.filePath("plot.png")))
            state.SkipWithError(process.readAllStandardError().constData());
        childCpuMs += ChildCpuMilliseconds() - childBefore;
    }
    state.counters["gnuplot_cpu_ms"] = childCpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Gnuplot)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

DATALOG_BENCHMARK_MAIN()
