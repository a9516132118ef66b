#pragma once

#include "acquisition/AcquisitionTimer.h"
#include "acquisition/ProgramState.h"
#include "acquisition/serial/SerialPort.h"
#include "app/CommandLine.h"
#include "protocol/SensorType.h"
#include "publish/Publisher.h"
#include "session/LogFileSink.h"
#include "session/SensorBuild.h"
#include "session/Session.h"
#include "session/UnfinishedRunRestore.h"

#include <QTimer>

#include <memory>
#include <set>
#include <string>
#include <vector>

// Polls with no window and no display: the same session as the window's, with the log as lines
// appended to the --log file (each reading in the session's journal first, the file flushed once
// a second) or, with none, written to standard output, and every reading published where
// --publish says. Failures are said once on standard error, not once per tick. Links no Qt
// Widgets.
class HeadlessRun {
public:
    HeadlessRun(const CommandLine& options, std::unique_ptr<publish::Publisher> publisher,
                protocol::SensorType sensor = kBuildSensorKind);
    ~HeadlessRun();

    // An unfinished run of the window is restored into the log file first, since nobody is
    // there to answer the question, and what earlier runs' readings the broker never
    // acknowledged is published before any of this run's; then the port opens and the ticks
    // begin. On POSIX, a SIGHUP from then on opens the --log file again by its name. A port that
    // cannot open yet is said once and tried again at every tick.
    void start();
    // Flushes the broker's queue and the log, closes the port, and ends the journal: removed when
    // every line is safe in the log file and every reading acknowledged, else kept and said.
    void stop();

    const ProgramState& state() const { return state_; }

private:
    void tick();
    void flush();
    void sayOnce(const std::string& text);
    void replayUnacknowledged(const journal::UnfinishedRun* restored);
    void forgetReplayed();

    CommandLine options_;
    ProgramState state_;
    std::unique_ptr<SerialPort> serial_;
    LogFileSink log_;
    Session session_;
    AcquisitionTimer timer_;
    QTimer flushTimer_;
    bool stopped_ = false;
    std::uint64_t acknowledged_ = 0;          // samples below this the broker acknowledged
    std::vector<UnacknowledgedRun> replayed_; // earlier runs' readings, handed on first
    std::set<std::string> said_;              // failures said since the last good reading
    std::uint64_t readingsWhenSaid_ = 0;
};
