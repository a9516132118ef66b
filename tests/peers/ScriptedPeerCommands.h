#pragma once

#include <cstdint>

// The commands that a port under test sends down the line to the stand-alone scripted peer
// (scripted_peer, ScriptedPeerMain.cpp). They let a test in another process, such as a Windows
// test under Wine, steer the far end of its own line without any other channel.
namespace peers::scripted {

// kSendNow n b1..bn: the peer sends the n bytes back at once.
constexpr std::uint8_t kSendNow = 0xC1;
// kSendLater t n b1..bn: the peer sends the n bytes back t × 10 ms later.
constexpr std::uint8_t kSendLater = 0xC2;
// kHangUp: the peer closes its end of the line; the port's reads and writes then fail.
constexpr std::uint8_t kHangUp = 0xC3;
// kHangUpAndReturn t: the peer hangs up, and t × 10 ms later comes back on a new pseudo-terminal,
// to which it points the link it was started with (scripted_peer --link PATH): the device a port
// name leads to went away and came back, as an adapter unplugged and plugged in again.
constexpr std::uint8_t kHangUpAndReturn = 0xC5;
// kDescribeLine: the peer sends back, as one line of text ending in '\n', the line settings that
// its terminal holds, in the words of kExpectedLine.
constexpr std::uint8_t kDescribeLine = 0xC4;

// How the peer describes the line that the serial port facility sets up.
constexpr const char* kExpectedLine = "9600 bit/s, 8N1, no flow control, raw\n";

} // namespace peers::scripted
