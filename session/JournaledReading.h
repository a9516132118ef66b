#pragma once

#include "acquisition/Reading.h"
#include "journal/JournalRecords.h"
#include "protocol/SensorType.h"

#include <cstdint>

// A reading as the journal records it: its sample, its moment with the clock's offset, and both
// values, the second wherever the chart plots one.
inline journal::RecordedReading JournaledReading(const Reading& reading) {
    journal::RecordedReading recorded;
    recorded.sample = reading.sample;
    recorded.msSinceEpoch = reading.taken.msSinceEpoch;
    recorded.utcOffsetSeconds = reading.taken.utcOffsetSeconds;
    recorded.value1 = reading.value1;
    if (reading.secondValueKnown && reading.value2) recorded.value2 = *reading.value2;
    return recorded;
}

// The sensor kind as a journal's header names it.
inline std::uint8_t JournaledSensorKind(protocol::SensorType sensor) {
    return sensor == protocol::SensorType::Temperature ? 1 : 0;
}
