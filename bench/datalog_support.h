#pragma once

#include "datalog/LogLine.h"
#include "tests/datalog/WholeLogFiles.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// What the data log benchmarks share, whichever widget holds the log: log text like the
// program writes and a large log file of it, CPU and memory gauges, the window's two
// pages, gnuplot as the yardstick, and a main that creates the application object first.

// `lines` log lines one second apart, values 500.0 to 599.9 in a fixed order.
inline QString MakeLogText(int lines) {
    QString text;
    text.reserve(qsizetype{lines} * 16);
    std::uint32_t state = 0;
    for (int i = 0; i < lines; ++i) {
        state = state * 134775813u + 1u;
        const int tenths = 5000 + static_cast<int>((std::uint64_t{state} * 1000u) >> 32);
        const int second = (9 * 3600 + 5 * 60 + 7 + i) % 86400;
        text += QString::asprintf("%.2d:%.2d:%.2d,%d.%d\n", second / 3600, second / 60 % 60,
                                  second % 60, tenths / 10, tenths % 10);
    }
    return text;
}

inline double ResidentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Bytes the program holds from the heap: unlike the resident size, it also shrinks
// and grows again when freed memory is reused.
inline double HeapBytesInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

constexpr int kLargeLogLines = 1'000'000;

// A saved log of kLargeLogLines lines, written once per run.
inline const QString& LargeLogPath() {
    struct LogFileOnDisk {
        QTemporaryDir dir;
        QString path = dir.filePath("log.csv");
        LogFileOnDisk() { datalog::SaveLogFile(MakeLogText(kLargeLogLines), path); }
    };
    static LogFileOnDisk file;
    return file.path;
}

inline double ThreadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double ChildCpuMilliseconds() {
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

// The window's two pages: the chart (a stand-in here; the chart is measured by its owner)
// is current, as when the operator watches it, and the log's widget waits on the data page.
template <class Widget, class Log> struct WindowPages {
    QTabWidget pages;
    QWidget* chartPage = new QWidget;
    Widget* logWidget = new Widget;
    Log log{*logWidget};
    WindowPages() {
        pages.addTab(chartPage, QStringLiteral("曲      线"));
        pages.addTab(logWidget, QStringLiteral("数      据"));
        pages.resize(760, 520);
        pages.show();
        QApplication::processEvents();
    }

    // The first paint of both pages: a widget that lays its lines out does it now.
    void paintBothPages() {
        QImage image(pages.size(), QImage::Format_ARGB32_Premultiplied);
        pages.setCurrentWidget(chartPage);
        pages.render(&image);
        pages.setCurrentWidget(logWidget);
        QApplication::processEvents();
        pages.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
};

// The first paint of both pages of a window (a WindowPages) whose log was just given `text`;
// the window's making, loading and freeing are not timed.
template <class Pages> void MeasureFirstPaint(benchmark::State& state, const QString& text) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Pages>();
        window->log.replaceText(text);
        state.ResumeTiming();
        window->paintBothPages();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// gnuplot plotting a log to a PNG: another process, so its wall time is the figure to compare
// with.
inline void PlotLogWithGnuplot(benchmark::State& state, const QString& path) {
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

inline void PlotLargeLogWithGnuplot(benchmark::State& state) {
    PlotLogWithGnuplot(state, LargeLogPath());
}

// Memory per held line, loaded at once (range 1 is 0) or built one append at a time.
// `Shown` holds the widget shown on screen, its `log`, and `settle()` to let it lay out
// and paint. The resident figure holds only in a process of its own (run one case per
// process): freed memory is reused without growing it.
template <class Shown> void MeasureMemoryPerLine(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const bool appended = state.range(1) != 0;
    for (auto _ : state) {
        const QString text = appended ? QString() : MakeLogText(lines);
        const double residentBefore = ResidentMegabytes();
        const double heapBefore = HeapBytesInUse();
        auto shown = std::make_unique<Shown>();
        if (appended) {
            const QTime time(9, 5, 7);
            for (int i = 0; i < lines; ++i)
                datalog::AppendLogLine(shown->log, 500.0f + static_cast<float>(i % 1000) / 10, '.',
                                       time);
        } else {
            shown->log.replaceText(text);
        }
        shown->settle();
        state.counters["heap_bytes_per_line"] = (HeapBytesInUse() - heapBefore) / lines;
        state.counters["rss_bytes_per_line"] =
            (ResidentMegabytes() - residentBefore) * 1024 * 1024 / lines;
    }
}

#define DATALOG_BENCHMARK_MAIN()                                                                   \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
