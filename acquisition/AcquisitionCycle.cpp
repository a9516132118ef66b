#include "acquisition/AcquisitionCycle.h"

#include "acquisition/ReconnectingPort.h"
#include "protocol/SensorFrames.h"

#include <thread>

namespace {

// At or below this the temperature sensor's second readout is hidden instead of showing it.
constexpr float kNoSecondValue = -200.0f;

} // namespace

AcquisitionCycle::AcquisitionCycle(ProgramState& state, SerialPort& port, ReadingTargets targets,
                                   SimulatedReading& simulation, Pause pause)
    : state_(state), port_(port), targets_(targets), simulation_(simulation),
      pause_(std::move(pause)) {}

void AcquisitionCycle::SleepThread(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void AcquisitionCycle::tick() {
    if (state_.SimulationMode) {
        // Whatever port is open stays untouched.
        simulation_.produce();
        return;
    }
    if (!port_.IsPortOpen()) return;

    // Everything read is used up in this tick, whatever the outcome: no bytes are
    // carried over, so a broken reply never poisons the next one.
    SerialPort::Bytes received;
    try {
        received = port_.ReadQueued();
    } catch (const PortAway&) {
        return; // the device went away; the port is waiting for it quietly
    }
    const protocol::DecodedReply decoded = protocol::DecodeReply(received, state_.SensorKind);
    switch (decoded.outcome) {
    case protocol::ReplyOutcome::Short:
        // Nothing or too little came: ask again, after a pause that lets a late
        // remainder of the last reply arrive.
        pause_(kRetryPause);
        sendRequest();
        return;
    case protocol::ReplyOutcome::BadCheck:
        // No new request: whatever is still on its way is read, and dropped, by the
        // next tick, which then finds the line quiet and asks again.
        pause_(kRetryPause);
        return;
    case protocol::ReplyOutcome::Good:
        recordReading(decoded.reply.value1, decoded.reply.value2, decoded.reply.full);
        sendRequest();
        return;
    }
}

void AcquisitionCycle::recordReading(float value1, float value2, bool full) {
    // A 7- or 8-byte reply that passes the check has no trustworthy second value.
    const bool secondValueKnown = full && state_.SensorKind == protocol::SensorType::Temperature;
    if (secondValueKnown) targets_.readout2.setVisible(value2 > kNoSecondValue);
    targets_.readout1.setValue(value1);
    targets_.readout2.setValue(value2);

    const double x = static_cast<double>(state_.SampleCounter);
    targets_.chart.addPoint(0, x, value1);
    if (secondValueKnown) targets_.chart.addPoint(1, x, value2);
    ++state_.SampleCounter;
    targets_.log.appendLogLine(value1);
}

void AcquisitionCycle::sendRequest() {
    // A request that did not go out in full is answered by nothing, or by garbage,
    // which the next tick handles like any missing reply.
    port_.SendBytes({protocol::ReadRequest.begin(), protocol::ReadRequest.end()});
}
