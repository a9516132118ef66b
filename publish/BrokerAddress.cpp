#include "publish/BrokerAddress.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace publish {
namespace {

[[noreturn]] void Refuse(std::string_view url, const std::string& why) {
    throw std::invalid_argument("Bad broker URL '" + std::string(url) + "': " + why +
                                ". Expected mqtt://HOST[:PORT]/TOPIC or mqtts://HOST[:PORT]/TOPIC");
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool IsIpv6Character(char c) {
    // Hex digits, colons, an embedded IPv4 address's dots, a zone after '%'.
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '%';
}

std::uint16_t ParsePort(std::string_view url, std::string_view digits) {
    if (digits.empty()) Refuse(url, "the port after ':' is missing");
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        Refuse(url, "the port '" + std::string(digits) + "' is not a number from 1 to 65535");
    const unsigned long port = std::stoul(std::string(digits));
    if (port < 1 || port > 65535)
        Refuse(url, "the port '" + std::string(digits) + "' is not a number from 1 to 65535");
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::string BrokerAddress::where() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

BrokerAddress ParseBrokerUrl(std::string_view url) {
    BrokerAddress address;
    std::string_view rest;
    if (StartsWithNoCase(url, "mqtt://")) {
        rest = url.substr(7);
    } else if (StartsWithNoCase(url, "mqtts://")) {
        address.tls = true;
        address.port = kMqttTlsPort;
        rest = url.substr(8);
    } else {
        const std::size_t colon = url.find("://");
        Refuse(url, colon == std::string_view::npos
                        ? std::string("it does not start with mqtt:// or mqtts://")
                        : "unknown scheme '" + std::string(url.substr(0, colon)) +
                              "' (only mqtt and mqtts are known)");
    }

    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    if (authority.find('@') != std::string_view::npos)
        Refuse(url, "a user name or password does not belong in the URL, where ps shows it; "
                    "use MQTT_USERNAME and MQTT_PASSWORD or a credentials file");

    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) Refuse(url, "the IPv6 address has no closing ']'");
        const std::string_view inside = authority.substr(1, close - 1);
        if (inside.empty() || inside.find(':') == std::string_view::npos ||
            !std::all_of(inside.begin(), inside.end(), IsIpv6Character))
            Refuse(url, "'" + std::string(inside) + "' is not an IPv6 address");
        address.host = inside;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') Refuse(url, "only ':PORT' may follow the IPv6 address");
            hasPort = true;
            portText = after.substr(1);
        }
    } else {
        if (std::count(authority.begin(), authority.end(), ':') > 1)
            Refuse(url, "'" + std::string(authority) +
                            "' looks like an IPv6 address; an IPv6 address goes in brackets, "
                            "as in mqtt://[::1]:1883/TOPIC");
        const std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
        if (address.host.empty()) Refuse(url, "there is no host");
        if (!std::all_of(address.host.begin(), address.host.end(), IsNameCharacter))
            Refuse(url, "'" + address.host + "' is not a host name or address");
    }
    if (address.host.empty()) Refuse(url, "there is no host");
    if (hasPort) address.port = ParsePort(url, portText);

    if (slash == std::string_view::npos || slash + 1 == rest.size())
        Refuse(url, "there is no topic after the host");
    address.topic = rest.substr(slash + 1);
    if (address.topic.find_first_of("+#") != std::string::npos)
        Refuse(url, "the topic '" + address.topic +
                        "' has a wildcard ('+' or '#'), which only subscribers may use");
    if (address.topic.find('\0') != std::string::npos) Refuse(url, "the topic holds a NUL");
    return address;
}

} // namespace publish
