#pragma once

#include "acquisition/ShownReading.h"
#include "app/widgets/SevenSegmentReadout.h"
#include "chart/ChartWidget.h"
#include "datalog/LogLine.h"
#include "datalog/LogText.h"
#include "journal/Journal.h"
#include "session/JournaledReading.h"
#include "session/LocalMoment.h"

// What a reading updates, as the window offers it to the acquisition code.

class ReadoutOnWidget final : public ReadoutTarget {
public:
    explicit ReadoutOnWidget(SevenSegmentReadout& readout) : readout_(readout) {}
    void setValue(double value) override { readout_.setValue(value); }
    void setVisible(bool visible) override { readout_.setVisible(visible); }

private:
    SevenSegmentReadout& readout_;
};

class ChartOnWidget final : public ChartTarget {
public:
    explicit ChartOnWidget(ChartWidget& chart) : chart_(chart) {}
    void addPoint(int channel, double x, double y) override { chart_.addPoint(channel, x, y); }

private:
    ChartWidget& chart_;
};

// The log's line for each reading, stamped with the reading's time of day, and the reading with
// that line in the journal (where there is one). Log lines use the decimal separator in force
// when each line is written.
class LogOnText final : public ReadingSink {
public:
    LogOnText(LogText& log, journal::Journal* journal, const char& decimalSeparator)
        : log_(log), journal_(journal), decimalSeparator_(decimalSeparator) {}
    void take(const Reading& reading) override {
        const QString added = datalog::AppendLogLine(log_, reading.value1, decimalSeparator_,
                                                     TimeOfDay(reading.taken));
        if (journal_) journal_->appendReading(JournaledReading(reading), added);
    }

private:
    LogText& log_;
    journal::Journal* journal_;
    const char& decimalSeparator_;
};
