// Opening and replotting a 1M-line log with the log view on the data page, step by
// step, against gnuplot plotting the same file to a PNG in the same run.
//
//   replace_text  replaceText with the text as ReadLogFile returns it
//   first_paint   the first paint of both pages afterwards
//   open_total    read, replaceText, replot into a vector, first paint of both pages
#include "LogFile.h"
#include "LogView.h"
#include "LogViewText.h"
#include "Replot.h"
#include "datalog_support.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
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

// The window's two pages, as the data log benchmarks model them, with the log view on
// the data page.
struct WindowPages {
    QTabWidget pages;
    QWidget* chartPage = new QWidget;
    LogView* view = new LogView;
    LogViewText log{*view};
    WindowPages() {
        pages.addTab(chartPage, QStringLiteral("曲      线"));
        pages.addTab(view, QStringLiteral("数      据"));
        pages.resize(760, 520);
        pages.show();
        QApplication::processEvents();
    }
};

void PaintBothPages(WindowPages& window) {
    QImage image(window.pages.size(), QImage::Format_ARGB32_Premultiplied);
    window.pages.setCurrentWidget(window.chartPage);
    window.pages.render(&image);
    window.pages.setCurrentWidget(window.view);
    QApplication::processEvents();
    window.pages.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_ReplaceText(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LogPath());
    WindowPages window;
    for (auto _ : state)
        window.log.replaceText(text);
    state.counters["rss_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_ReplaceText)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_FirstPaint(benchmark::State& state) {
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
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The whole open as the window does it, up to the first paint of both pages; each
// step's CPU milliseconds as a counter.
void BM_OpenTotal(benchmark::State& state) {
    const QString& path = LogPath();
    double read = 0, replace = 0, replot = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<WindowPages>();
        std::vector<std::pair<double, double>> chart;
        std::uint64_t sampleCounter = 0;
        const double rssBefore = ResidentMegabytes();
        state.ResumeTiming();

        double lap = ThreadCpuMilliseconds();
        const auto step = [&lap](double& total) {
            const double now = ThreadCpuMilliseconds();
            total += now - lap;
            lap = now;
        };
        const QString text = datalog::ReadLogFile(path);
        step(read);
        window->log.replaceText(text);
        step(replace);
        datalog::ReplotLog(window->log, '.', sampleCounter,
                           [&chart](double x, double y) { chart.emplace_back(x, y); });
        step(replot);
        PaintBothPages(*window);
        step(paint);

        state.PauseTiming();
        state.counters["points"] = static_cast<double>(chart.size());
        state.counters["rss_added_MB"] = ResidentMegabytes() - rssBefore;
        window.reset();
        state.ResumeTiming();
    }
    const auto perIteration = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / perIteration;
    state.counters["replace_text_ms"] = replace / perIteration;
    state.counters["decode_replot_ms"] = replot / perIteration;
    state.counters["paint_ms"] = paint / perIteration;
}
BENCHMARK(BM_OpenTotal)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_Gnuplot(benchmark::State& state) {
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    if (gnuplot.isEmpty()) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    QTemporaryDir out;
    const QString script = QStringLiteral("set terminal png\n"
                                          "set output '%1'\n"
                                          "set datafile separator \",\"\n"
                                          "plot '%2' using 0:2 with lines\n")
                               .arg(out.filePath("plot.png"), LogPath());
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
