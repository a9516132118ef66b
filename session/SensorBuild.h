#pragma once

#include "protocol/SensorType.h"

// The sensor this build of the program serves; a temperature build passes Temperature.
inline constexpr protocol::SensorType kBuildSensorKind = protocol::SensorType::Distance;
