// Opening and replotting a 10M-line log in the real window, up to the first paint of both its
// pages, against gnuplot plotting the same file in the same run; and saving it again.
//
//   BM_OpenInWindow     打开文件 as the window does it (10M lines, and 30M): read, convert, parse
//   and the journal's
//                       rewrite on threads of their own, the progress shown by the real
//                       QtDialogs, then the text, journal and points put in place at once
//   BM_OpenTodaysWay    the open as it was before, on the same window's log view and chart:
//                       datalog::OpenLogFile (ReadLogFile, replaceText through a journaled log,
//                       ReplotLog with one addPoint a point), kept as the baseline
//   BM_RestoreInWindow  the same file as the journal of a run that ended without a word,
//                       restored at the next start
//   BM_Gnuplot          gnuplot plotting the same file to a PNG
//   BM_SaveInWindow     保存文件 of the opened log, as the window does it now
//   BM_SaveTodaysWay    the save as it was: SaveLogFile(wholeText())
//
// Counters: wall and CPU milliseconds (CPU of every thread of the process), the longest the
// window's thread handled no event (ui_longest_stall_ms: the paint of the first frame, a
// commit, or the whole open when it runs in the handler), resident memory before, the most
// added at any moment (the peak) and what stays added after; for an open also the limit the
// peak must stay within: what the opened log then holds plus the file's size.
// Run with QT_QPA_PLATFORM=offscreen, one benchmark per process for the memory figures:
//
//   bench_open --benchmark_filter=BM_OpenInWindow/10000000/
//
// (the first repetition's memory is the clean one: freed memory is reused without showing in
// the resident size).
#include "session/JournalFolder.h"
#include "app/MainWindow.h"
#include "bench/logview_support.h"
#include "chart/ChartWidget.h"
#include "datalog/Replot.h"
#include "dialogs/QtDialogs.h"
#include "journal/Journal.h"
#include "journal/JournalState.h"
#include "journal/JournaledLog.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/datalog/WholeLogFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kHugeLogLines = 10'000'000;

// A saved log of `lines` lines, the lines MakeLogText makes (the same rule), written once per
// run a block at a time, so that the run does not start with a text of gigabytes in its memory.
const QString& LogPath(int lines) {
    struct LogFileOnDisk {
        QTemporaryDir dir;
        QString path;
        explicit LogFileOnDisk(int count)
            : path(dir.filePath(QStringLiteral("log-%1.csv").arg(count))) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) std::abort();
            std::uint32_t state = 0;
            QByteArray lines;
            char line[32];
            for (int i = 0; i < count; ++i) {
                state = state * 134775813u + 1u;
                const int tenths = 5000 + static_cast<int>((std::uint64_t{state} * 1000u) >> 32);
                const int second = (9 * 3600 + 5 * 60 + 7 + i) % 86400;
                const int length =
                    std::snprintf(line, sizeof line, "%.2d:%.2d:%.2d,%d.%d\r\n", second / 3600,
                                  second / 60 % 60, second % 60, tenths / 10, tenths % 10);
                lines.append(line, length);
                if (lines.size() > (1 << 20)) {
                    file.write(lines);
                    lines.clear();
                }
            }
            if (file.write(lines) != lines.size() || !file.flush()) std::abort();
        }
    };
    static std::map<int, std::unique_ptr<LogFileOnDisk>> files;
    std::unique_ptr<LogFileOnDisk>& file = files[lines];
    if (!file) file = std::make_unique<LogFileOnDisk>(lines);
    return file->path;
}

const QString& HugeLogPath() {
    return LogPath(kHugeLogLines);
}

double ProcessCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double FileMegabytes(const QString& path) {
    return static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The file dialogs answered by the benchmark; progress through the real Qt dialogs; any
// message is the benchmark's failure.
class BenchDialogs final : public DialogSeam {
public:
    QString openPath;
    QString savePath;
    QString message;

    std::optional<QString> chooseSaveFile(QWidget*, const QString&) override { return savePath; }
    std::optional<QString> chooseOpenFile(QWidget*, const QString&) override { return openPath; }
    void showMessage(QWidget*, const QString&, const QString& text, MessageIcon,
                     const QString&) override {
        message = text;
    }
    Answer askYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::No; }
    Answer askYesNo(QWidget*, const QString&, const QString&) override { return Answer::No; }
    bool runPrintDialog(QWidget*, QPrinter&) override { return false; }
    bool runDialog(QDialog&) override { return false; }
    bool runWithProgress(QWidget* parent, const QString& caption, const QString& label,
                         bool cancellable, const Work& work) override {
        return real_.runWithProgress(parent, caption, label, cancellable, work);
    }

private:
    QtDialogs real_;
};

// The real window, shown with its chart page in front as the operator watches it.
struct Window {
    BenchDialogs dialogs;
    ProgramState state;
    TForm1 form{state, dialogs};
    QTabWidget& pages = *form.findChild<QTabWidget*>("PageControl1");
    LogView& memo = *form.findChild<LogView*>("Memo1");
    ChartWidget& chart = *form.findChild<ChartWidget*>("iPlot1");

    Window() {
        form.show();
        QApplication::processEvents();
    }
    ~Window() { form.close(); }

    // The first paint of both pages: the chart in front, then the log's page.
    void paintBothPages() {
        QImage image(form.size(), QImage::Format_ARGB32_Premultiplied);
        pages.setCurrentIndex(0);
        form.render(&image);
        pages.setCurrentIndex(1);
        QApplication::processEvents();
        form.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    std::size_t points() const { return chart.model().channel(0).points.size(); }
};

// Wall and CPU time, and the resident memory before, at the peak and after, of one step; and
// the longest the window's thread went without handling its events (a timer of 1 ms there).
class Gauge {
public:
    Gauge() {
        beat_.setInterval(1);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longestStall_ = std::max(longestStall_, now - lastBeat_);
            lastBeat_ = now;
        });
    }
    void start() {
        residentBefore_ = ResidentMegabytes();
        ResetPeakResident();
        cpu_ = ProcessCpuMilliseconds();
        wall_ = lastBeat_ = std::chrono::steady_clock::now();
        beat_.start();
    }
    void stop(benchmark::State& state) {
        const auto now = std::chrono::steady_clock::now();
        beat_.stop();
        longestStall_ = std::max(longestStall_, now - lastBeat_);
        const auto wall = now - wall_;
        state.counters["ui_longest_stall_ms"] =
            std::chrono::duration<double, std::milli>(longestStall_).count();
        state.counters["wall_ms"] = std::chrono::duration<double, std::milli>(wall).count();
        state.counters["cpu_ms"] = ProcessCpuMilliseconds() - cpu_;
        state.counters["rss_before_MB"] = residentBefore_;
        state.counters["rss_peak_added_MB"] = PeakResidentMegabytes() - residentBefore_;
        state.counters["rss_held_added_MB"] = ResidentMegabytes() - residentBefore_;
    }

private:
    double residentBefore_ = 0;
    double cpu_ = 0;
    std::chrono::steady_clock::time_point wall_;
    QTimer beat_;
    std::chrono::steady_clock::time_point lastBeat_;
    std::chrono::steady_clock::duration longestStall_{};
};

void ReportOpen(benchmark::State& state, const Window& window, const QString& path, int lines) {
    state.counters["points"] = static_cast<double>(window.points());
    state.counters["file_MB"] = FileMegabytes(path);
    // What the opened log then holds (text and points), and the file's size beside it.
    state.counters["peak_limit_MB"] = state.counters["rss_held_added_MB"] + FileMegabytes(path);
    if (window.points() != std::size_t(lines)) state.SkipWithError("not every line was replotted");
}

// Range 0: the log's lines, 10M (the figure against gnuplot) or 30M (a month of readings).
void BM_OpenInWindow(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const QString& path = LogPath(lines);
    for (auto _ : state) {
        auto window = std::make_unique<Window>();
        window->dialogs.openPath = path;
        Gauge gauge;
        gauge.start();
        window->form.SpeedButton2Click();
        window->paintBothPages();
        gauge.stop(state);
        if (!window->dialogs.message.isEmpty())
            state.SkipWithError(window->dialogs.message.toUtf8().constData());
        ReportOpen(state, *window, path, lines);
    }
}
BENCHMARK(BM_OpenInWindow)
    ->Arg(1'000'000)
    ->Arg(kHugeLogLines)
    ->Arg(30'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

// A run that ended without a word, restored at the next start: its journal found, cut back to its
// sound part, read as an open reads a log, replotted, up to the first paint of both pages; the
// figure to hold against BM_OpenInWindow on the same file.
void BM_RestoreInWindow(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const QString& path = LogPath(lines);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    for (auto _ : state) {
        const QString folder = DefaultJournalFolder();
        QDir().mkpath(folder);
        const QString journal =
            QDir(folder).filePath(journal::JournalFileName(QDateTime::currentDateTime(), 0));
        QFile::copy(path, journal);
        // As the journal of a run flushed to its end keeps it: its lines counted in its state.
        journal::WriteJournalState(journal, {0, QFileInfo(journal).size(), lines});
        auto window = std::make_unique<Window>();
        Gauge gauge;
        gauge.start();
        window->form.restoreUnfinishedRun(TForm1::RestoreMode::WithoutAsking);
        window->paintBothPages();
        gauge.stop(state);
        ReportOpen(state, *window, path, lines);
        window.reset();
        QDir(folder).removeRecursively();
    }
}
BENCHMARK(BM_RestoreInWindow)
    ->Arg(1'000'000)
    ->Arg(kHugeLogLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

// As SpeedButton2Click opened a log before: on the window's own log view and chart, with a
// journal of its own as the window's was.
void BM_OpenTodaysWay(benchmark::State& state) {
    const QString& path = HugeLogPath();
    for (auto _ : state) {
        auto window = std::make_unique<Window>();
        QTemporaryDir journalFolder;
        LogViewText log(window->memo);
        journal::Journal journal(
            journalFolder.path(), QDateTime::currentDateTime(), [&log] { return log.wholeText(); },
            [](const QString&) {});
        journal::JournaledLog journaled(log, journal);
        std::uint64_t sampleCounter = 0;
        Gauge gauge;
        gauge.start();
        datalog::OpenLogFile(journaled, path, '.', sampleCounter,
                             [&window](double x, double y) { window->chart.addPoint(0, x, y); });
        window->paintBothPages();
        gauge.stop(state);
        ReportOpen(state, *window, path, kHugeLogLines);
    }
}
BENCHMARK(BM_OpenTodaysWay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

void BM_Gnuplot(benchmark::State& state) {
    PlotLogWithGnuplot(state, HugeLogPath());
}
BENCHMARK(BM_Gnuplot)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

template <class Save> void MeasureSave(benchmark::State& state, Save save) {
    const QString& path = HugeLogPath();
    QTemporaryDir out;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        window->dialogs.openPath = path;
        window->dialogs.savePath = out.filePath("saved.csv");
        window->form.SpeedButton2Click();
        state.ResumeTiming();
        Gauge gauge;
        gauge.start();
        save(*window);
        gauge.stop(state);
        state.PauseTiming();
        QFile saved(window->dialogs.savePath);
        QFile opened(path);
        if (!saved.open(QIODevice::ReadOnly) || !opened.open(QIODevice::ReadOnly) ||
            saved.size() != opened.size())
            state.SkipWithError("the saved file differs from the opened one");
        window.reset();
        state.ResumeTiming();
    }
}

void BM_SaveInWindow(benchmark::State& state) {
    MeasureSave(state, [](Window& window) { window.form.SpeedButton1Click(); });
}
BENCHMARK(BM_SaveInWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

void BM_SaveTodaysWay(benchmark::State& state) {
    MeasureSave(state, [](Window& window) {
        LogViewText log(window.memo);
        datalog::SaveLogFile(log.wholeText(), window.dialogs.savePath);
    });
}
BENCHMARK(BM_SaveTodaysWay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The window's journal goes to a folder of the run's own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
