#pragma once

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/AcquisitionTimer.h"
#include "acquisition/PortByName.h"
#include "acquisition/ProgramState.h"
#include "acquisition/ReconnectingPort.h"
#include "acquisition/SimulatedReading.h"
#include "app/CommandLine.h"
#include "app/PublishedLog.h"
#include "journal/Journal.h"

#include <memory>
#include <set>
#include <string>

// Polls with no window and no display: the same port, timer and acquisition tick as the window.
// Each reading's log line is appended to the --log file (written through and flushed as the
// window's journal is) or, without one, to standard output; every reading is published where
// --publish says. Failures are said once on standard error, not once per tick.
class HeadlessRun {
public:
    HeadlessRun(const CommandLine& options, std::unique_ptr<publish::Publisher> publisher);
    ~HeadlessRun();

    // An unfinished run of the window is restored into the log first, since nobody is there to
    // answer the question; then the port opens and the ticks begin. A port that cannot open yet
    // is said once and tried again at every tick.
    void start();
    // Flushes the log and the broker's queue, and closes the port.
    void stop();

private:
    class LogLines;
    void restoreUnfinishedRun();
    void openPort();
    void tick();
    void sayOnce(const std::string& text);

    CommandLine options_;
    ProgramState state_;
    std::unique_ptr<SerialPort> serial_;
    PortByName portByName_;
    ReconnectingPort port_;
    AcquisitionTimer timer_;
    std::unique_ptr<LogLines> log_;
    std::unique_ptr<PublishedLog> publishedLog_;
    std::unique_ptr<publish::Publisher> publisher_;
    std::unique_ptr<SimulatedReading> simulation_;
    std::unique_ptr<AcquisitionCycle> cycle_;
    std::set<std::string> said_; // failures said since the last good reading
    std::uint64_t readingsWhenSaid_ = 0;
};
