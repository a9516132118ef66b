#pragma once

#include <string>
#include <string_view>

namespace publish {

// The longest client id this tool uses or accepts, in bytes.
inline constexpr std::size_t kLongestClientId = 64;

// "sensor-monitor-<host>-<port name>", with every character outside [A-Za-z0-9_-] turned into
// '_' and cut to kLongestClientId bytes: the same on every run of the same sensor on the same
// machine, so that a broker can keep the tool's session and give it access rules. Without a
// port name, "sensor-monitor-<host>".
std::string DefaultClientId(std::string_view host, std::string_view portName);

// Why `id` cannot be a client id, or empty when it can: 1 to kLongestClientId bytes of
// [A-Za-z0-9_-], which every broker takes and an access rule can name.
std::string ClientIdProblem(std::string_view id);

} // namespace publish
