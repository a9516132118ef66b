#pragma once

#include "protocol/ModbusCRC.h"
#include "protocol/SensorType.h"

#include <array>
#include <span>

namespace protocol {

// Slave 1, function 3, two holding registers from 0x0200; check bytes included.
inline constexpr std::array<Byte, 8> ReadRequest = {0x01, 0x03, 0x02, 0x00, 0x00, 0x02, 0xC5, 0xB3};

struct SensorReply {
    float value1 = 0.0f;
    float value2 = 0.0f;
    bool full = false; // at least the 9 bytes of a complete reply were read
};

enum class ReplyOutcome { Short, BadCheck, Good };

struct DecodedReply {
    ReplyOutcome outcome = ReplyOutcome::Short;
    SensorReply reply; // meaningful only when outcome is Good
};

// Judges everything read from the port in one go. Only the length and the check
// bytes decide; address, function code and byte count are not examined.
// The temperature sensor reports tenths of a degree.
DecodedReply DecodeReply(std::span<const Byte> received, SensorType sensor);

} // namespace protocol
