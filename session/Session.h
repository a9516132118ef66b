#pragma once

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/PortByName.h"
#include "acquisition/ProgramState.h"
#include "acquisition/ReconnectingPort.h"
#include "acquisition/SimulatedReading.h"
#include "session/LocalMoment.h"
#include "session/PublishSink.h"

#include <memory>
#include <vector>

// What a run is, for the window and the service alike: the port its name asks for (a serial
// device or a gateway, opened again by itself once its device comes back), simulated readings,
// the acquisition tick, and where each reading goes: what shows it, the log that keeps it (with
// its journal behind it), and a broker once one is given.
class Session {
public:
    // `serial` is the system's serial facility; `shown` is empty with no window.
    Session(ProgramState& state, SerialPort& serial, std::vector<ReadingSink*> shown,
            ReadingSink& log, MomentSource now = LocalMoment);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ReconnectingPort& port() { return port_; }
    // One tick of the acquisition timer; errors propagate, the next tick starts afresh.
    void tick() { cycle_.tick(); }
    // One simulated reading.
    void simulate() { simulation_.produce(); }

    // Every reading from now on is published too; the session keeps the publisher.
    void publishTo(std::unique_ptr<publish::Publisher> publisher);
    publish::Publisher* publisher() const { return publisher_.get(); }

private:
    ReadingSinks sinks(std::vector<ReadingSink*> shown, ReadingSink& log, MomentSource now);

    PortByName portByName_;
    ReconnectingPort port_;
    PublishSink publishSink_;
    std::unique_ptr<publish::Publisher> publisher_;
    SimulatedReading simulation_;
    AcquisitionCycle cycle_;
};
