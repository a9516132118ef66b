#include "acquisition/AcquisitionCycle.h"

#include "acquisition/ReconnectingPort.h"
#include "protocol/SensorFrames.h"

#include <thread>

AcquisitionCycle::AcquisitionCycle(ProgramState& state, SerialPort& port, ReadingSinks sinks,
                                   SimulatedReading& simulation, Pause pause)
    : state_(state), port_(port), sinks_(std::move(sinks)), simulation_(simulation),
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
    case protocol::ReplyOutcome::Good: {
        const protocol::SensorReply& reply = decoded.reply;
        Reading reading;
        reading.value1 = reply.value1;
        reading.value2 = reply.value2;
        reading.full = reply.full;
        // A 7- or 8-byte reply that passes the check has no trustworthy second value.
        reading.secondValueKnown =
            reply.full && state_.SensorKind == protocol::SensorType::Temperature;
        sinks_.handOut(reading, state_);
        sendRequest();
        return;
    }
    }
}

void AcquisitionCycle::sendRequest() {
    // A request that did not go out in full is answered by nothing, or by garbage,
    // which the next tick handles like any missing reply.
    try {
        port_.SendBytes({protocol::ReadRequest.begin(), protocol::ReadRequest.end()});
    } catch (const PortAway&) {
        // Gone again before it answered: the port waits for it quietly.
    }
}
