#pragma once

#include "acquisition/ProgramState.h"
#include "acquisition/PseudoRandom.h"
#include "acquisition/ReadingTargets.h"

// Made-up readings for running without a sensor (port name "COM0"); also the
// hidden "test" button's handler. The window creates one for the whole run, so the
// sequence of values runs on from one reading to the next.
class SimulatedReading {
public:
    SimulatedReading(ProgramState& state, ReadingTargets targets);

    // One reading: shown on the primary readout, plotted on channel 0 at
    // SampleCounter, counted and logged. The secondary readout and channel 1 are
    // left alone, whatever the sensor kind.
    void produce();

private:
    float drawValue();

    ProgramState& state_;
    ReadingTargets targets_;
    PseudoRandom random_;
};
