#pragma once

#include "protocol/SensorType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace publish {

// One reading as it is published.
struct Reading {
    std::uint64_t sample = 0;      // 1 for the first reading published in a run, then one more each
    std::int64_t msSinceEpoch = 0; // when it was taken, UTC
    float value = 0.0f;
    std::optional<float> value2; // the temperature sensor's second reading, when it has one
    std::int64_t runMs = 0;      // when its run started, UTC: with `sample`, names it for good
};

// The unit of a sensor's readings: "mm" or "°C" (UTF-8).
const char* UnitOf(protocol::SensorType sensor);

// "2026-12-12T10:15:02.250+08:00": the wall-clock time `utcOffsetSeconds` east of UTC, to the
// millisecond, with that offset (whole minutes; "+00:00" for UTC itself).
std::string IsoTimestamp(std::int64_t msSinceEpoch, int utcOffsetSeconds);

// This machine's offset from UTC at that moment, summer time included.
int LocalUtcOffsetSeconds(std::int64_t msSinceEpoch);

// The JSON object published for a reading, keys in this order:
//   {"time":"2026-12-12T10:15:02.250+08:00","run":"2026-12-12T09:00:00.125+08:00","sample":41,
//    "value":535.0,"unit":"mm"}
// `runTime` is the reading's run start as IsoTimestamp() writes it (formatted once per run by
// the caller, not once per reading).
// `value` is the number exactly as the reading's log line shows it (one decimal, rounded half
// away from zero, '.'); `value2` follows `value` for the temperature sensor when the reading
// has one. A value that is not a finite number is written as null, so the text stays JSON.
std::string ReadingMessage(const Reading& reading, protocol::SensorType sensor,
                           int utcOffsetSeconds, std::string_view runTime);

} // namespace publish
