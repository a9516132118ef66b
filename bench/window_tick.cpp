// CPU of one good tick against the window's real parts: the seven-segment readouts, the
// live chart and the log view, with a thousand, a million and thirty million readings already
// held;
// and the same with the journal that keeps the log on disk, in the same run.
#include "app/WindowTargets.h"
#include "bench/GoodTick.h"
#include "bench/RealWindow.h"
#include "chart/LiveChartSetUp.h"
#include "datalog/Journal.h"
#include "datalog/JournaledLog.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// The window's parts with the journal behind the log, as the window has them: every line
// written through to the kernel at once (the flush to the disk, once a second, is not part
// of a tick).
class RealWindowWithJournal {
public:
    RealWindowWithJournal() {
        SetUpLiveChart(chart_.model(), protocol::SensorType::Distance);
        memo_.resize(770, 520);
        chart_.resize(770, 550);
    }

    ReadingTargets targets() {
        return {readout1Target_, readout2Target_, chartTarget_, logTarget_};
    }

    void hold(std::size_t readings) {
        const QByteArray text = HeldLog(readings);
        log_.replaceUtf8Text(text);
        journal_.startOver(QString::fromLatin1(text)); // as an opened log starts it
        for (std::size_t i = 0; i < readings; ++i)
            chart_.addPoint(0, static_cast<double>(i), 535.0);
    }

private:
    char decimalSeparator_ = '.';
    QTemporaryDir folder_;
    SevenSegmentReadout readout1_, readout2_;
    ScriptedDialogs dialogs_;
    ChartWidget chart_{dialogs_};
    LogView memo_;
    LogViewText log_{memo_};
    datalog::Journal journal_{folder_.path(), QDateTime::currentDateTime(),
                              [this] { return log_.wholeText(); }, [](const QString&) {}};
    datalog::JournaledLog journaled_{log_, journal_};
    ReadoutOnWidget readout1Target_{readout1_};
    ReadoutOnWidget readout2Target_{readout2_};
    ChartOnWidget chartTarget_{chart_};
    LogOnText logTarget_{journaled_, decimalSeparator_};
};

// The journal's own share of a tick: one logged line, written through to the kernel.
void BM_JournalAppend(benchmark::State& bench) {
    QTemporaryDir folder;
    datalog::Journal journal(
        folder.path(), QDateTime::currentDateTime(), [] { return QString(); },
        [](const QString&) {});
    const QString line = QStringLiteral("10:15:02,535.0\n");
    for (auto _ : bench)
        journal.append(line);
}
BENCHMARK(BM_JournalAppend)->Repetitions(5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_TEMPLATE(GoodTick, RealWindow)
    ->Arg(1000)
    ->Arg(1000000)
    ->Arg(30000000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(GoodTick, RealWindowWithJournal)
    ->Arg(1000)
    ->Arg(1000000)
    ->Arg(30000000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
