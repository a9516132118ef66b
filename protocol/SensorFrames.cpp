#include "protocol/SensorFrames.h"

namespace protocol {
namespace {

constexpr std::size_t kShortestReply = 7;
constexpr std::size_t kFullReply = 9;

// The sensor sends negative readings as 65535 - |v|; values above 60000 are
// taken as such. (65535, not 65536: raw 65535 is 0 and raw 60001 is -5534.)
float registerValue(Byte high, Byte low)
{
    float value = static_cast<float>(high * 256 + low);
    if (value > 60000.0f)
        value -= 65535.0f;
    return value;
}

} // namespace

DecodedReply DecodeReply(std::span<const Byte> received, SensorType sensor) {
    const std::size_t n = received.size();
    if (n < kShortestReply) return {ReplyOutcome::Short, {}};

    const CheckBytes check = ModbusCRC(received.first(n - 2));
    if (check[0] != received[n - 2] || check[1] != received[n - 1])
        return {ReplyOutcome::BadCheck, {}};

    SensorReply reply;
    reply.value1 = registerValue(received[3], received[4]);
    reply.value2 = registerValue(received[5], received[6]);
    if (sensor == SensorType::Temperature) {
        reply.value1 /= 10.0f;
        reply.value2 /= 10.0f;
    }
    reply.full = n >= kFullReply;
    return {ReplyOutcome::Good, reply};
}

} // namespace protocol
