#pragma once

#include "acquisition/ProgramState.h"
#include "acquisition/ReadingSinks.h"
#include "acquisition/SimulatedReading.h"
#include "acquisition/serial/SerialPort.h"

#include <chrono>
#include <functional>

// One tick of the acquisition timer (Timer1Timer): either a simulated reading, or
// one step of the exchange with the sensor. A tick reads the reply to the request
// that the previous tick sent, and sends the next request at its end.
class AcquisitionCycle {
public:
    // Blocks the calling thread; tests may record the calls instead of waiting.
    using Pause = std::function<void(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds kRetryPause{25};

    AcquisitionCycle(ProgramState& state, SerialPort& port, ReadingSinks sinks,
                     SimulatedReading& simulation, Pause pause = SleepThread);

    // Errors of the port or of a sink end the tick where they arise and propagate;
    // the next tick starts afresh.
    void tick();

    static void SleepThread(std::chrono::milliseconds duration);

private:
    void sendRequest();

    ProgramState& state_;
    SerialPort& port_;
    ReadingSinks sinks_;
    SimulatedReading& simulation_;
    Pause pause_;
};
