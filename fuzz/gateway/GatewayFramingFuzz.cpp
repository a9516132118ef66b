// The gateway's framings over any bytes a peer may send. The first byte says how many requests
// went out before (0 to 3), the second how many bytes each read hands over (0: all at once); the
// rest is the stream. Whatever comes, a reply is a whole RTU frame whose check bytes match, no
// more replies come than requests went out, and what is kept for the next read is less than
// one frame.
#include "acquisition/gateway/GatewayFraming.h"
#include "protocol/ModbusCRC.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

using Bytes = GatewayFraming::Bytes;

constexpr std::size_t kLongestFrame = 6 + 254; // the header before the unit id, the most it counts

void Require(bool holds) {
    if (!holds) std::abort();
}

bool ChecksOut(const Bytes& rtu) {
    if (rtu.size() < 4) return false;
    const std::span<const std::uint8_t> all(rtu);
    const protocol::CheckBytes check = protocol::ModbusCRC(all.first(rtu.size() - 2));
    return check[0] == rtu[rtu.size() - 2] && check[1] == rtu[rtu.size() - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int requests = data[0] % 4;
    const std::size_t step = data[1] == 0 ? size : data[1];
    const std::span<const std::uint8_t> stream(data + 2, size - 2);

    const auto mbap = ModbusTcpFraming();
    const auto passThrough = RtuOverTcpFraming();
    const Bytes request = {0x01, 0x03, 0x02, 0x00, 0x00, 0x02, 0xC5, 0xB3};
    for (int i = 0; i < requests; ++i)
        mbap->request(request);

    int replies = 0;
    Bytes arrived;
    Bytes passed;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        const auto read = stream.subspan(at, std::min(step, stream.size() - at));
        arrived.insert(arrived.end(), read.begin(), read.end());
        const Bytes rtu = mbap->reply(arrived);
        if (!rtu.empty()) {
            Require(ChecksOut(rtu));
            ++replies;
        }
        Require(arrived.size() < kLongestFrame);

        Bytes raw(read.begin(), read.end());
        const Bytes same = passThrough->reply(raw);
        Require(raw.empty());
        passed.insert(passed.end(), same.begin(), same.end());
    }
    Require(replies <= std::min(requests, 1));
    Require(std::equal(passed.begin(), passed.end(), stream.begin(), stream.end()));
    return 0;
}
