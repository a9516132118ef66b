#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// A point in time as the operator's clock shows it: milliseconds since the epoch (UTC) and the
// local offset from UTC in force then, so the log's time of day and a published time agree.
struct Moment {
    std::int64_t msSinceEpoch = 0;
    int utcOffsetSeconds = 0;
};

using MomentSource = std::function<Moment()>;

// One reading as every part of a run sees it: taken once, when its reply is judged good (or the
// simulation makes it up), and handed unchanged to whatever shows, keeps or publishes it.
struct Reading {
    std::uint64_t sample = 0; // where the chart plots it: the count of readings before it
    Moment taken;
    float value1 = 0.0f;
    std::optional<float> value2; // as decoded; none for a simulated reading
    bool full = false;           // the reply had both registers
    // Full, from the temperature sensor: a short reply that passes the check, or the distance
    // sensor's second register, says nothing trustworthy about a second value.
    bool secondValueKnown = false;

    // At or below this the temperature sensor has no second value to show.
    static constexpr float kNoSecondValue = -200.0f;

    // The second value where the operator sees one, and the publisher sends one.
    std::optional<float> shownSecondValue() const {
        if (secondValueKnown && value2 && *value2 > kNoSecondValue) return value2;
        return std::nullopt;
    }
};
