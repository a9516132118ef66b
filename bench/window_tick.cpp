// CPU of one good tick against the window's real parts: the seven-segment readouts, the
// live chart and the log view, with a thousand, a million and thirty million readings already
// held;
// and the same with the journal that keeps the log on disk, in the same run.
#include "app/WindowTargets.h"
#include "bench/GoodTick.h"
#include "bench/RealWindow.h"
#include "journal/Journal.h"
#include "journal/JournaledLog.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// The window's parts with the journal behind the log, as the window has them: every line
// written through to the kernel at once (the flush to the disk, once a second, is not part
// of a tick).
class RealWindowWithJournal {
public:
    ReadingSinks sinks() {
        ReadingSinks journaled = window_.sinks();
        journaled.kept = {&logTarget_};
        return journaled;
    }

    void hold(std::size_t readings) {
        window_.hold(readings);
        journal_.startOver(QString::fromLatin1(HeldLog(readings))); // as an opened log starts it
    }

private:
    RealWindow window_;
    QTemporaryDir folder_;
    journal::Journal journal_{folder_.path(), QDateTime::currentDateTime(),
                              [this] { return window_.logText().wholeText(); },
                              [](const QString&) {}};
    journal::JournaledLog journaled_{window_.logText(), journal_};
    LogOnText logTarget_{window_.logText(), &journal_, window_.decimalSeparator()};
};

// The journal's own share of a tick: one logged line, written through to the kernel.
void BM_JournalAppend(benchmark::State& bench) {
    QTemporaryDir folder;
    journal::Journal journal(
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
