#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// How a gateway carries the sensor's RTU frames over TCP. The acquisition cycle speaks RTU
// (a request with its check bytes, a reply judged by its check bytes); a framing turns each
// request into what goes on the wire, and what comes back into the bytes the serial line
// would have handed over.
class GatewayFraming {
public:
    using Bytes = std::vector<std::uint8_t>;
    virtual ~GatewayFraming() = default;

    virtual Bytes request(const Bytes& rtuRequest) = 0;
    // The serial line's bytes for what has arrived, taken out of `arrived`; a frame that is
    // not complete yet stays there for the next call.
    virtual Bytes reply(Bytes& arrived) = 0;
};

// A transparent serial server: the bytes pass unchanged, check bytes included.
std::unique_ptr<GatewayFraming> RtuOverTcpFraming();

// A Modbus TCP gateway. Each request goes out as an MBAP header (a transaction id that
// grows with every request, protocol 0, the length, the unit id, which is the request's
// slave address) and the request's PDU, without check bytes. The reply with the current
// transaction id comes back, once, as the RTU frame it stands for: address, PDU, check bytes.
// A reply to an earlier request, one that comes before any request, and a second copy are
// dropped. The cost is linear in what arrived.
std::unique_ptr<GatewayFraming> ModbusTcpFraming();
