#include "acquisition/serial/PortName.h"

#include <charconv>
#include <string_view>

namespace {

// The n of "COMn", or 0 when the name is not of that form.
unsigned ComPortNumber(std::string_view name) {
    constexpr std::string_view prefix = "COM";
    if (!name.starts_with(prefix)) return 0;
    const std::string_view digits = name.substr(prefix.size());
    // "COM01" is no Windows port name; a sign or space is not part of a decimal number here.
    if (digits.empty() || digits.front() == '0') return 0;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return number;
}

} // namespace

std::string DevicePathForPortName(const std::string& portName) {
    if (portName.find('/') != std::string::npos) return portName;
    if (const unsigned number = ComPortNumber(portName); number != 0)
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + portName;
}
