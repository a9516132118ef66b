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

    ReadingTargets targets() {
        return {readout1Target_, readout2Target_, chartTarget_, logTarget_};
    }

    // Loaded as an opened log is: the text in one piece, the values replotted.
    void hold(std::size_t readings) {
        log_.replaceUtf8Text(HeldLog(readings));
        for (std::size_t i = 0; i < readings; ++i)
            chart_.addPoint(0, static_cast<double>(i), 535.0);
        x_ = static_cast<double>(readings);
    }

    // What AcquisitionCycle::recordReading does with a distance reading.
    void record(float value) {
        readout1Target_.setValue(value);
        readout2Target_.setValue(0.0);
        chartTarget_.addPoint(0, x_++, value);
        logTarget_.appendLogLine(value);
    }

    LogViewText& logText() { return log_; }
    const char& decimalSeparator() const { return decimalSeparator_; }

private:
    char decimalSeparator_ = '.';
    double x_ = 0;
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
