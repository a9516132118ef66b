#include "acquisition/ReadingSinks.h"

void ReadingSinks::handOut(Reading reading, ProgramState& state) const {
    reading.sample = state.SampleCounter;
    if (now) reading.taken = now();
    for (ReadingSink* sink : shown)
        sink->take(reading);
    ++state.SampleCounter;
    for (ReadingSink* sink : kept)
        sink->take(reading);
}
