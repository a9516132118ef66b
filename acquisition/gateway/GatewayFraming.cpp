#include "acquisition/gateway/GatewayFraming.h"

#include "protocol/ModbusCRC.h"

#include <utility>

namespace {

using Bytes = GatewayFraming::Bytes;

class PassThrough final : public GatewayFraming {
public:
    Bytes request(const Bytes& rtuRequest) override { return rtuRequest; }
    Bytes reply(Bytes& arrived) override { return std::exchange(arrived, {}); }
};

class Mbap final : public GatewayFraming {
public:
    Bytes request(const Bytes& rtuRequest) override {
        // Address, PDU, two check bytes: the PDU is what lies between.
        if (rtuRequest.size() < 4) return {};
        ++transaction_;
        const std::size_t pduLength = rtuRequest.size() - 3;
        const std::size_t length = pduLength + 1; // the unit id and the PDU
        Bytes frame = {static_cast<std::uint8_t>(transaction_ >> 8),
                       static_cast<std::uint8_t>(transaction_ & 0xFF),
                       0,
                       0,
                       static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(length & 0xFF),
                       rtuRequest.front()};
        frame.insert(frame.end(), rtuRequest.begin() + 1, rtuRequest.end() - 2);
        return frame;
    }

    Bytes reply(Bytes& arrived) override {
        Bytes rtu;
        while (arrived.size() >= kHeader) {
            const std::size_t length = std::size_t{arrived[4]} << 8 | arrived[5];
            if (length < 2 || length > kLargestLength) {
                arrived.clear(); // no frame can be found in this any more
                break;
            }
            const std::size_t frameSize = kHeader - 1 + length;
            if (arrived.size() < frameSize) break;
            const auto transaction = static_cast<std::uint16_t>(arrived[0] << 8 | arrived[1]);
            const bool modbus = arrived[2] == 0 && arrived[3] == 0;
            if (modbus && transaction == transaction_) {
                rtu.assign(arrived.begin() + kHeader - 1, arrived.begin() + frameSize);
                const protocol::CheckBytes check = protocol::ModbusCRC(rtu);
                rtu.insert(rtu.end(), check.begin(), check.end());
            }
            arrived.erase(arrived.begin(), arrived.begin() + frameSize);
        }
        return rtu;
    }

private:
    static constexpr std::size_t kHeader = 7; // up to and with the unit id
    static constexpr std::size_t kLargestLength = 254;
    std::uint16_t transaction_ = 0;
};

} // namespace

std::unique_ptr<GatewayFraming> RtuOverTcpFraming() {
    return std::make_unique<PassThrough>();
}

std::unique_ptr<GatewayFraming> ModbusTcpFraming() {
    return std::make_unique<Mbap>();
}
