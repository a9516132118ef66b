#include "bench/GatewayFramingBaseline.h"

#include "protocol/ModbusCRC.h"

std::vector<std::uint8_t> BaselineMbapReply(std::uint16_t transaction,
                                            std::vector<std::uint8_t>& arrived) {
    constexpr std::size_t kHeader = 7;
    constexpr std::size_t kLargestLength = 254;
    std::vector<std::uint8_t> rtu;
    while (arrived.size() >= kHeader) {
        const std::size_t length = std::size_t{arrived[4]} << 8 | arrived[5];
        if (length < 2 || length > kLargestLength) {
            arrived.clear();
            break;
        }
        const std::size_t frameSize = kHeader - 1 + length;
        if (arrived.size() < frameSize) break;
        const auto id = static_cast<std::uint16_t>(arrived[0] << 8 | arrived[1]);
        const bool modbus = arrived[2] == 0 && arrived[3] == 0;
        if (modbus && id == transaction) {
            rtu.assign(arrived.begin() + kHeader - 1,
                       arrived.begin() + static_cast<std::ptrdiff_t>(frameSize));
            const protocol::CheckBytes check = protocol::ModbusCRC(rtu);
            rtu.insert(rtu.end(), check.begin(), check.end());
        }
        arrived.erase(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(frameSize));
    }
    return rtu;
}
