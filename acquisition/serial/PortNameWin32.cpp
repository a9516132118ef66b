#include "acquisition/serial/PortName.h"

#include <string_view>

namespace {

// Only this namespace reaches COM10 and above: CreateFile("COM10") would name a file.
constexpr std::string_view kDeviceNamespace = R"(\\.\)";

} // namespace

std::string DevicePathForPortName(const std::string& portName) {
    if (std::string_view(portName).starts_with(kDeviceNamespace)) return portName;
    return std::string(kDeviceNamespace) + portName;
}
