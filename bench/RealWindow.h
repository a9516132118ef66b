#pragma once

// The window's real readouts, chart and log view, without the window: what a reading updates,
// for the benchmarks that measure a reading's cost against them.

#include "app/WindowTargets.h"
#include "chart/LiveChartSetUp.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QByteArray>

#include <cstddef>

// The log of `readings` readings, as an opened log holds it.
inline QByteArray HeldLog(std::size_t readings) {
    const QByteArray line = "10:15:02,535.0\n";
    QByteArray text;
    text.reserve(static_cast<qsizetype>(readings) * line.size());
    for (std::size_t i = 0; i < readings; ++i)
        text += line;
    return text;
}

class RealWindow {
public:
    RealWindow() {
        SetUpLiveChart(chart_.model(), protocol::SensorType::Distance);
        memo_.resize(770, 520);
        chart_.resize(770, 550);
    }

    ReadingSinks sinks() { return {{&readouts_, &plotting_}, {&logTarget_}, LocalMoment}; }

    // Loaded as an opened log is: the text in one piece, the values replotted.
    void hold(std::size_t readings) {
        log_.replaceUtf8Text(HeldLog(readings));
        for (std::size_t i = 0; i < readings; ++i)
            chart_.addPoint(0, static_cast<double>(i), 535.0);
        state_.SampleCounter = readings;
    }

    // What the acquisition cycle does with a distance reading.
    void record(float value) {
        Reading reading;
        reading.value1 = value;
        reading.value2 = 0.0f;
        sinks().handOut(reading, state_);
    }

    LogViewText& logText() { return log_; }
    const char& decimalSeparator() const { return decimalSeparator_; }

private:
    char decimalSeparator_ = '.';
    ProgramState state_;
    SevenSegmentReadout readout1_, readout2_;
    ScriptedDialogs dialogs_;
    ChartWidget chart_{dialogs_};
    LogView memo_;
    LogViewText log_{memo_};
    ReadoutOnWidget readout1Target_{readout1_};
    ReadoutOnWidget readout2Target_{readout2_};
    ChartOnWidget chartTarget_{chart_};
    LogOnText logTarget_{log_, nullptr, decimalSeparator_};
    ReadoutsShowing readouts_{readout1Target_, readout2Target_};
    ChartPlotting plotting_{chartTarget_};
};
