#include "publish/BrokerAddress.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace publish {
namespace {

// MQTT's limit on a topic, in bytes.
constexpr std::size_t kLongestTopic = 65535;
// What a message quotes of a text at most, in bytes: a 70 KB topic must not make a 70 KB error.
constexpr std::size_t kLongestQuote = 80;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text for a message: whole when short, else its first bytes (never half a character).
std::string Quoted(std::string_view text) {
    if (text.size() <= kLongestQuote) return std::string(text);
    std::size_t end = kLongestQuote;
    while (end > 0 && IsContinuationByte(text[end]))
        --end;
    return std::string(text.substr(0, end)) + "...";
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (!IsContinuationByte(text[i + k])) return false;
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

[[noreturn]] void Refuse(std::string_view url, const std::string& why) {
    throw std::invalid_argument("Bad broker URL '" + Quoted(url) + "': " + why +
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
                        : "unknown scheme '" + Quoted(url.substr(0, colon)) +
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
            Refuse(url, "'" + Quoted(inside) + "' is not an IPv6 address");
        address.host = inside;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') Refuse(url, "only ':PORT' may follow the IPv6 address");
            hasPort = true;
            portText = after.substr(1);
        }
    } else {
        if (std::count(authority.begin(), authority.end(), ':') > 1)
            Refuse(url, "'" + Quoted(authority) +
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
            Refuse(url, "'" + Quoted(address.host) + "' is not a host name or address");
    }
    if (address.host.empty()) Refuse(url, "there is no host");
    if (hasPort) address.port = ParsePort(url, portText);

    if (slash == std::string_view::npos || slash + 1 == rest.size())
        Refuse(url, "there is no topic after the host");
    address.topic = rest.substr(slash + 1);
    if (address.topic.size() > kLongestTopic)
        Refuse(url, "the topic is " + std::to_string(address.topic.size()) +
                        " bytes long; MQTT allows at most 65535");
    // U+FFFD is what a command line's bytes that were not UTF-8 became on their way here.
    if (!IsUtf8(address.topic) || address.topic.find("\xEF\xBF\xBD") != std::string::npos)
        Refuse(url, "the topic is not valid UTF-8, as MQTT requires");
    if (address.topic.find_first_of("+#") != std::string::npos)
        Refuse(url, "the topic '" + Quoted(address.topic) +
                        "' has a wildcard ('+' or '#'), which only subscribers may use");
    if (address.topic.find('\0') != std::string::npos) Refuse(url, "the topic holds a NUL");
    return address;
}

} // namespace publish
