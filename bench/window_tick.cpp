// CPU of one good tick against the window's real parts: the seven-segment readouts, the
// live chart and the log view, with a thousand and with a million readings already held.
#include "app/WindowTargets.h"
#include "bench/GoodTick.h"
#include "chart/LiveChartSetUp.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>

namespace {

class RealWindow {
public:
    RealWindow() {
        SetUpLiveChart(chart_.model(), protocol::SensorType::Distance);
        memo_.resize(770, 520);
        chart_.resize(770, 550);
    }

    ReadingTargets targets() {
        return {readout1Target_, readout2Target_, chartTarget_, logTarget_};
    }

    // Loaded as an opened log is: the text in one piece, the values replotted.
    void hold(std::size_t readings) {
        QString text;
        text.reserve(static_cast<qsizetype>(readings) * 16);
        for (std::size_t i = 0; i < readings; ++i) {
            text += QStringLiteral("10:15:02,535.0\n");
            chart_.addPoint(0, static_cast<double>(i), 535.0);
        }
        log_.replaceText(text);
    }

private:
    char decimalSeparator_ = '.';
    SevenSegmentReadout readout1_, readout2_;
    ScriptedDialogs dialogs_;
    ChartWidget chart_{dialogs_};
    LogView memo_;
    LogViewText log_{memo_};
    ReadoutOnWidget readout1Target_{readout1_};
    ReadoutOnWidget readout2Target_{readout2_};
    ChartOnWidget chartTarget_{chart_};
    LogOnText logTarget_{log_, decimalSeparator_};
};

} // namespace

BENCHMARK_TEMPLATE(GoodTick, RealWindow)
    ->Arg(1000)
    ->Arg(1000000)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
