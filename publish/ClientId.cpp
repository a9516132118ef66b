#include "publish/ClientId.h"

#include <algorithm>

namespace publish {
namespace {

bool IsIdCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

} // namespace

std::string DefaultClientId(std::string_view host, std::string_view portName) {
    std::string id = "sensor-monitor-";
    id += host.empty() ? std::string_view("host") : host;
    if (!portName.empty()) {
        id += '-';
        id += portName;
    }
    // Byte by byte: each byte of a multi-byte character becomes its own '_'.
    std::replace_if(
        id.begin(), id.end(), [](char c) { return !IsIdCharacter(c); }, '_');
    if (id.size() > kLongestClientId) id.resize(kLongestClientId);
    return id;
}

std::string ClientIdProblem(std::string_view id) {
    if (id.empty()) return "it is empty";
    if (id.size() > kLongestClientId)
        return "it is " + std::to_string(id.size()) + " bytes long; at most " +
               std::to_string(kLongestClientId) + " are allowed";
    if (!std::all_of(id.begin(), id.end(), IsIdCharacter))
        return "only the letters A-Z and a-z, the digits, '_' and '-' are allowed";
    return {};
}

} // namespace publish
