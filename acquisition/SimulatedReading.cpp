#include "acquisition/SimulatedReading.h"

SimulatedReading::SimulatedReading(ProgramState& state, ReadingTargets targets)
    : state_(state), targets_(targets) {}

void SimulatedReading::produce() {
    const float value = drawValue();
    targets_.readout1.setValue(value);
    targets_.chart.addPoint(0, static_cast<double>(state_.SampleCounter), value);
    // A second draw per reading keeps the established sequence of shown values
    // (20.1, 28.1, 22.1, ...); its value is not used, so the log matches the chart.
    drawValue();
    ++state_.SampleCounter;
    targets_.log.appendLogLine(value);
}

float SimulatedReading::drawValue() {
    // Summed in double and rounded once, like a decoded reading: the float nearest
    // to 20.1, 21.1, ... 29.1.
    return static_cast<float>(20.1 + random_.draw(10));
}
