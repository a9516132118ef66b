#pragma once

#include <cstdint>

namespace protocol {

// The sensor a build serves. The temperature sensor reports tenths of a degree and has a
// second reading; the distance sensor reports whole millimetres.
enum class SensorType : std::int32_t { Distance = 1, Temperature = 2 };

} // namespace protocol
