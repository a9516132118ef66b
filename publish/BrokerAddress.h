#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace publish {

inline constexpr std::uint16_t kMqttPort = 1883;
inline constexpr std::uint16_t kMqttTlsPort = 8883;

// Where readings go: a broker and the topic they are published on.
struct BrokerAddress {
    bool tls = false;
    std::string host; // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = kMqttPort;
    std::string topic; // never empty, never a wildcard

    // The retained "online"/"offline" status beside the readings.
    std::string statusTopic() const { return topic + "/status"; }
    // "host:port", with an IPv6 address in brackets: how messages name the broker.
    std::string where() const;
};

// Reads "mqtt://HOST[:PORT]/TOPIC" or "mqtts://HOST[:PORT]/TOPIC" (TLS). HOST is a name, an
// IPv4 address or an IPv6 address in brackets; PORT defaults to 1883, or 8883 with TLS.
// Throws std::invalid_argument with a message that names the fault: an unknown scheme, no
// host, a bad port, no topic, a wildcard in the topic, or a user name or password in the URL
// (those would show in `ps`; they come from the environment or a file instead).
BrokerAddress ParseBrokerUrl(std::string_view text);

} // namespace publish
