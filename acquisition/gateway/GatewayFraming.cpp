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
        awaiting_ = true;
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
        // One walk through what arrived and one erase at its end: erasing frame by frame from
        // the front would cost the square of a long stream of frames.
        Bytes rtu;
        std::size_t at = 0;
        while (arrived.size() - at >= kHeader) {
            const std::uint8_t* frame = arrived.data() + at;
            const std::size_t length = std::size_t{frame[4]} << 8 | frame[5];
            if (length < 2 || length > kLargestLength) {
                at = arrived.size(); // no frame can be found in this any more
                break;
            }
            const std::size_t frameSize = kHeader - 1 + length;
            if (arrived.size() - at < frameSize) break;
            const auto transaction = static_cast<std::uint16_t>(frame[0] << 8 | frame[1]);
            const bool modbus = frame[2] == 0 && frame[3] == 0;
            if (awaiting_ && modbus && transaction == transaction_) {
                awaiting_ = false; // a second copy of the reply is no new reading
                rtu.assign(frame + kHeader - 1, frame + frameSize);
                const protocol::CheckBytes check = protocol::ModbusCRC(rtu);
                rtu.insert(rtu.end(), check.begin(), check.end());
            }
            at += frameSize;
        }
        arrived.erase(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(at));
        return rtu;
    }

private:
    static constexpr std::size_t kHeader = 7; // up to and with the unit id
    static constexpr std::size_t kLargestLength = 254;
    std::uint16_t transaction_ = 0;
    // Whether a request is waiting for its reply: before the first request, transaction 0 is
    // no request's at all.
    bool awaiting_ = false;
};

} // namespace

std::unique_ptr<GatewayFraming> RtuOverTcpFraming() {
    return std::make_unique<PassThrough>();
}

std::unique_ptr<GatewayFraming> ModbusTcpFraming() {
    return std::make_unique<Mbap>();
}
