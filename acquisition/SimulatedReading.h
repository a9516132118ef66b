#pragma once

#include "acquisition/ProgramState.h"
#include "acquisition/PseudoRandom.h"
#include "acquisition/ReadingSinks.h"

// Made-up readings for running without a sensor (port name "COM0"); also the
// hidden "test" button's handler. A run creates one for its whole length, so the
// sequence of values runs on from one reading to the next.
class SimulatedReading {
public:
    SimulatedReading(ProgramState& state, ReadingSinks sinks);

    // One reading with a first value only, whatever the sensor kind: shown on the primary
    // readout, plotted on channel 0 at SampleCounter, counted and logged.
    void produce();

private:
    float drawValue();

    ProgramState& state_;
    ReadingSinks sinks_;
    PseudoRandom random_;
};
