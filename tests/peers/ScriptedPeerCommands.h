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
// kDescribeLine: the peer sends back, as one line of text ending in '\n', the line settings that
// its terminal holds, in the words of kExpectedLine.
constexpr std::uint8_t kDescribeLine = 0xC4;

// How the peer describes the line that the serial port facility sets up.
constexpr const char* kExpectedLine = "9600 bit/s, 8N1, no flow control, raw\n";

} // namespace peers::scripted
