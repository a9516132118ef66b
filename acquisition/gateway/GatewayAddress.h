#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// A sensor behind an Ethernet gateway, as the operator names it in the port field:
//   tcp://HOST[:PORT]      a Modbus TCP gateway (port 502 unless given)
//   rtu+tcp://HOST:PORT    a transparent serial server: the RTU bytes, unchanged, over TCP
// HOST is a name, an IPv4 address, or an IPv6 address in brackets ([::1]).
struct GatewayAddress {
    enum class Kind { ModbusTcp, RtuOverTcp };
    Kind kind = Kind::ModbusTcp;
    std::string host; // without brackets
    std::uint16_t port = 502;
};

// A name the port field cannot open, with the operator's explanation as what().
class BadPortName : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The gateway a name stands for; nullopt for a name without "://", which is a serial port.
// Throws BadPortName for any other scheme, a missing host or a bad port number.
std::optional<GatewayAddress> ParseGatewayAddress(const std::string& name);
