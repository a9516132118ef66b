#pragma once

#include "protocol/SensorType.h"

#include <cstdint>

// The three values that live for the whole run, outside any window. The program
// entry creates one and hands it to the window by reference; tests make their own.
struct ProgramState {
    protocol::SensorType SensorKind{}; // set once at window creation; none before
    std::uint64_t SampleCounter = 0;   // X of the next chart point; counts on, never wraps
    bool SimulationMode = false;       // set by the port name "COM0", never cleared
};
