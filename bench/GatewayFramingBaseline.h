#pragma once

#include <cstdint>
#include <vector>

// The Modbus TCP framing's reply as it was before it walked an offset, kept only as the
// baseline gateway_framing_bench measures against (not shipped): each frame was erased from
// the front of what arrived, so a stream of frames cost the square of its length. The reply
// with `transaction` comes back as its RTU frame.
std::vector<std::uint8_t> BaselineMbapReply(std::uint16_t transaction,
                                            std::vector<std::uint8_t>& arrived);
