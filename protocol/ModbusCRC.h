#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace protocol {

using Byte = std::uint8_t;
using CheckBytes = std::array<Byte, 2>;

// CRC-16/MODBUS of `frame`, low byte first: the order in which the check stands
// on the wire, so it compares byte for byte with the end of a received frame.
CheckBytes ModbusCRC(std::span<const Byte> frame);

} // namespace protocol
