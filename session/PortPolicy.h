#pragma once

#include "acquisition/ProgramState.h"
#include "acquisition/ReconnectingPort.h"

#include <exception>
#include <optional>
#include <string>

// How a run comes to its readings, whether an operator pressed the port button or a service
// was told the port's name.

// Exactly "COM0" runs on simulated readings: "com0" or " COM0" are device names like any other.
inline constexpr const char* kSimulationPortName = "COM0";
inline constexpr const char* kPortOpenFailedMessage = "串口打开失败";

inline bool IsSimulationPort(const std::string& name) {
    return name == kSimulationPortName;
}

// The failure to open a port as one line, for a run with no window to show the message and
// its detail apart: "串口打开失败: <what> (<why>)".
std::string PortOpenFailureLine(const std::exception& failure);

// Opens the named port for a run that nobody attends: "COM0" switches to simulated readings,
// and a device that cannot be opened now is tried again, quietly, at every tick. Returns the
// failure to say, if there was one.
std::optional<std::string> OpenUnattended(ReconnectingPort& port, ProgramState& state,
                                          const std::string& name);
