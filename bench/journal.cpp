// The journal of the log, measured where it touches the operator's time and memory:
//
//   BM_RestoreUpToFirstPaint  a 1M-line unfinished run found at start, read, restored into the
//                             log view and replotted, up to the first paint of both pages
//   BM_OpenUpToFirstPaint     the same file opened as 打开文件 opens it (which starts the
//                             journal over with its text), up to the same paint
//   BM_Soak                   1M (and 30M) readings fed to the window's real targets
//                             (readouts, chart, log view, journal) as fast as they take them:
//                             resident memory per reading at 100k, 500k, 1M, 10M and 30M, and
//                             the journal checked against the log byte for byte at the end
//
// Run with QT_QPA_PLATFORM=offscreen; one benchmark per process for the memory figures.
#include "journal/Journal.h"
#include "app/WindowTargets.h"
#include "bench/datalog_support.h"
#include "chart/LiveChartSetUp.h"
#include "datalog/LineBreaks.h"
#include "datalog/Replot.h"
#include "journal/JournalFile.h"
#include "journal/JournalRecovery.h"
#include "journal/JournalState.h"
#include "journal/JournaledLog.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/datalog/WholeLogFiles.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDateTime>
#include <QDir>

#include <memory>
#include <vector>

namespace {

using ViewPages = WindowPages<LogView, LogViewText>;

const QDateTime kCrashedRunStart(QDate(2026, 12, 11), QTime(8, 0, 0));

// The large log, left in `folder` as the journal of a run that was killed.
QString LeaveUnfinishedRun(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(journal::JournalFileName(kCrashedRunStart, 0));
    QFile::remove(path);
    QFile::copy(LargeLogPath(), path);
    journal::WriteJournalState(path, {0, QFileInfo(path).size(), kLargeLogLines});
    return path;
}

struct JournaledPages {
    explicit JournaledPages(const QString& folder)
        : journal(
              folder, QDateTime::currentDateTime(), [this] { return pages.log.wholeText(); },
              [](const QString&) {}) {}
    ViewPages pages;
    journal::Journal journal;
    journal::JournaledLog log{pages.log, journal};
};

void BM_RestoreUpToFirstPaint(benchmark::State& state) {
    QTemporaryDir folder;
    StepClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        LeaveUnfinishedRun(folder.path());
        auto window = std::make_unique<JournaledPages>(folder.filePath("this-run"));
        std::vector<std::pair<double, double>> chart;
        std::uint64_t sampleCounter = 0;
        state.ResumeTiming();

        clock.start();
        const auto runs = journal::FindUnfinishedRuns(folder.path());
        clock.lap("find_ms");
        const journal::JournalText journal = journal::ReadJournal(runs.front().path);
        clock.lap("read_ms");
        // An older program's journal, of plain text: written into this run's journal.
        if (!window->journal.adopt(journal::JournalFile::Open(runs.front().path), runs.front()))
            window->journal.restoredAs(journal.text);
        window->pages.log.replaceText(journal.text);
        window->pages.log.setModified(true);
        clock.lap("replace_text_ms");
        datalog::ReplotLog(window->pages.log, '.', sampleCounter,
                           [&chart](double x, double y) { chart.emplace_back(x, y); });
        clock.lap("replot_ms");
        window->pages.paintBothPages();
        clock.lap("paint_ms");

        state.PauseTiming();
        if (chart.size() != kLargeLogLines) state.SkipWithError("not every line came back");
        window.reset();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_RestoreUpToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_OpenUpToFirstPaint(benchmark::State& state) {
    QTemporaryDir folder;
    StepClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<JournaledPages>(folder.path());
        std::vector<std::pair<double, double>> chart;
        std::uint64_t sampleCounter = 0;
        state.ResumeTiming();

        clock.start();
        const QString text = datalog::ReadLogFile(LargeLogPath());
        clock.lap("read_ms");
        window->log.replaceText(text); // the view, and the journal started over
        clock.lap("replace_text_ms");
        datalog::ReplotLog(window->log, '.', sampleCounter,
                           [&chart](double x, double y) { chart.emplace_back(x, y); });
        clock.lap("replot_ms");
        window->pages.paintBothPages();
        clock.lap("paint_ms");

        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_OpenUpToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The window's real targets for a reading, the log behind its journal.
class SoakWindow {
public:
    explicit SoakWindow(const QString& folder)
        : journal_(
              folder, QDateTime::currentDateTime(), [this] { return log_.wholeText(); },
              [](const QString&) {}) {
        SetUpLiveChart(chart_.model(), protocol::SensorType::Distance);
        memo_.resize(770, 520);
        chart_.resize(770, 550);
    }

    void record(std::uint64_t sample, float value) {
        Reading reading;
        reading.value1 = value;
        reading.value2 = 0.0f;
        state_.SampleCounter = sample;
        sinks_.handOut(reading, state_);
    }
    QByteArray logAsSaved() const {
        return datalog::WithCrLfLineBreaks(log_.wholeText()).toLocal8Bit();
    }
    QString journalPath() const { return journal_.path(); }
    void tick() { journal_.tick(); }

private:
    char decimalSeparator_ = '.';
    SevenSegmentReadout readout1_, readout2_;
    ScriptedDialogs dialogs_;
    ChartWidget chart_{dialogs_};
    LogView memo_;
    LogViewText log_{memo_};
    journal::Journal journal_;
    journal::JournaledLog journaled_{log_, journal_};
    ReadoutOnWidget readout1Target_{readout1_};
    ReadoutOnWidget readout2Target_{readout2_};
    ChartOnWidget chartTarget_{chart_};
    LogOnText logTarget_{log_, &journal_, decimalSeparator_};
    ReadoutsShowing readouts_{readout1Target_, readout2Target_};
    ChartPlotting plotting_{chartTarget_};
    ProgramState state_;
    ReadingSinks sinks_{{&readouts_, &plotting_}, {&logTarget_}, LocalMoment};
};

// range(0) readings, as fast as the targets take them; the journal is flushed every `flushEvery`
// readings (50: once a second at 50 readings/s; more for the long memory runs).
void BM_Soak(benchmark::State& state) {
    const auto readings = static_cast<std::uint64_t>(state.range(0));
    const auto flushEvery = static_cast<std::uint64_t>(state.range(1));
    const std::uint64_t checkpoints[] = {100'000, 500'000, 1'000'000, 10'000'000, 30'000'000};
    for (auto _ : state) {
        QTemporaryDir folder;
        const double before = ResidentMegabytes();
        SoakWindow window(folder.path());
        for (std::uint64_t i = 1; i <= readings; ++i) {
            window.record(i, 500.0f + static_cast<float>(i % 1000) / 10);
            if (i % flushEvery == 0) window.tick();
            for (const std::uint64_t at : checkpoints)
                if (i == at) {
                    const double bytes = (ResidentMegabytes() - before) * 1024 * 1024;
                    state.counters["rss_B_per_reading_at_" + std::to_string(at / 1000) + "k"] =
                        bytes / static_cast<double>(i);
                }
        }
        window.tick();
        QFile journal(window.journalPath());
        if (!journal.open(QIODevice::ReadOnly) || journal.readAll() != window.logAsSaved())
            state.SkipWithError("the journal differs from the log");
    }
}
// 1M at the flushing of 50 readings a second; 30M (memory at 1M, 10M and 30M) flushed less often.
BENCHMARK(BM_Soak)
    ->Args({1'000'000, 50})
    ->Args({30'000'000, 50'000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

DATALOG_BENCHMARK_MAIN()
