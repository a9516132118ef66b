#include "acquisition/SimulatedReading.h"

SimulatedReading::SimulatedReading(ProgramState& state, ReadingSinks sinks)
    : state_(state), sinks_(std::move(sinks)) {}

void SimulatedReading::produce() {
    Reading reading;
    reading.value1 = drawValue();
    sinks_.handOut(reading, state_);
    // A second draw per reading keeps the established sequence of shown values
    // (20.1, 28.1, 22.1, ...); its value is not used, so the log matches the chart.
    drawValue();
}

float SimulatedReading::drawValue() {
    // Summed in double and rounded once, like a decoded reading: the float nearest
    // to 20.1, 21.1, ... 29.1.
    return static_cast<float>(20.1 + random_.draw(10));
}
