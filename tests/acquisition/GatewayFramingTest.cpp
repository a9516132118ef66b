// How a gateway's bytes become the serial line's: the Modbus TCP framing over what one read
// may hand it (whole frames, parts of frames, stale and stray replies, broken headers).
#include "acquisition/gateway/GatewayFraming.h"
#include "tests/acquisition/GatewayTestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Bytes = GatewayFraming::Bytes;
using gateway_test::Hex;

namespace {

// The request the sensor is polled with: slave 1, two registers from 0x0200, check bytes.
const Bytes kRequest = {0x01, 0x03, 0x02, 0x00, 0x00, 0x02, 0xC5, 0xB3};
// The sensor's answer, 0x0217 and 0 in its registers, as the serial line carries it.
constexpr const char* kAnswer = "01 03 04 02 17 00 00 4B 8F ";

// An MBAP header with the length its PDU asks for, unit 1, then the PDU.
Bytes Mbap(std::uint16_t transaction, const Bytes& pdu, std::uint16_t protocol = 0) {
    const std::size_t length = pdu.size() + 1;
    Bytes frame(6 + length);
    frame[0] = static_cast<std::uint8_t>(transaction >> 8);
    frame[1] = static_cast<std::uint8_t>(transaction);
    frame[2] = static_cast<std::uint8_t>(protocol >> 8);
    frame[3] = static_cast<std::uint8_t>(protocol);
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length);
    frame[6] = 1;
    std::copy(pdu.begin(), pdu.end(), frame.begin() + 7);
    return frame;
}

const Bytes kRegisters = {0x03, 0x04, 0x02, 0x17, 0x00, 0x00};

Bytes Answer(std::uint16_t transaction) {
    return Mbap(transaction, kRegisters);
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Head(const Bytes& bytes, std::size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

} // namespace

struct FramingCase {
    const char* what;
    int requests; // sent before the bytes arrive; the current transaction is this number
    Bytes arrived;
    std::string rtu;  // what the serial line would have handed over
    std::size_t kept; // bytes left for the next read: the start of a frame
};

TEST(ModbusTcpFraming, WhatArrivesBecomesTheSerialLinesBytes) {
    const FramingCase cases[] = {
        {"the reply to the request", 1, Answer(1), kAnswer, 0},
        {"an exception reply, as the line carries it", 1, Mbap(1, {0x83, 0x02}), "01 83 02 C0 F1 ",
         0},
        {"part of a header waits", 1, Head(Answer(1), 5), "", 5},
        {"a header without its PDU waits", 1, Head(Answer(1), 7), "", 7},
        {"all but the last byte waits", 1, Head(Answer(1), 12), "", 12},
        {"a reply to an earlier request is dropped", 2, Answer(1), "", 0},
        {"transaction 0 before any request is no reply", 0, Answer(0), "", 0},
        {"a reply before any request is no reply", 0, Answer(1), "", 0},
        {"another protocol than Modbus is dropped", 1, Mbap(1, kRegisters, 1), "", 0},
        {"a stale reply, then the current one", 3, Joined({Answer(2), Answer(3)}), kAnswer, 0},
        {"the current reply, then part of another", 1, Joined({Answer(1), Head(Answer(9), 9)}),
         kAnswer, 9},
        {"a second copy of the reply is no new reading", 1, Joined({Answer(1), Answer(1)}), kAnswer,
         0},
        {"a length under 2 drops everything", 1, Joined({{0, 1, 0, 0, 0, 1, 1}, Answer(1)}), "", 0},
        {"a huge length drops everything", 1, Joined({{0, 1, 0, 0, 0xFF, 0xFF, 1}, Answer(1)}), "",
         0},
        {"junk whose length field is out of range",
         1,
         {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
         "",
         0},
    };
    for (const FramingCase& c : cases) {
        const auto framing = ModbusTcpFraming();
        for (int i = 0; i < c.requests; ++i)
            framing->request(kRequest);
        Bytes arrived = c.arrived;
        EXPECT_EQ(Hex(framing->reply(arrived)), c.rtu) << c.what;
        EXPECT_EQ(arrived.size(), c.kept) << c.what;
    }
}

TEST(ModbusTcpFraming, APartKeptIsCompletedByTheNextRead) {
    const auto framing = ModbusTcpFraming();
    framing->request(kRequest);
    const Bytes answer = Answer(1);
    Bytes arrived = Head(answer, 10);
    EXPECT_EQ(Hex(framing->reply(arrived)), "");
    arrived.insert(arrived.end(), answer.begin() + 10, answer.end());
    EXPECT_EQ(Hex(framing->reply(arrived)), kAnswer);
    EXPECT_TRUE(arrived.empty());
}

TEST(ModbusTcpFraming, ACopyInALaterReadIsDroppedToo) {
    const auto framing = ModbusTcpFraming();
    framing->request(kRequest);
    Bytes arrived = Answer(1);
    EXPECT_EQ(Hex(framing->reply(arrived)), kAnswer);
    arrived = Answer(1);
    EXPECT_EQ(Hex(framing->reply(arrived)), "");
    framing->request(kRequest);
    arrived = Answer(2);
    EXPECT_EQ(Hex(framing->reply(arrived)), kAnswer);
}

// A megabyte of the shortest frames, none of them ours, and the reply at its end: all of it
// is taken in one read.
TEST(ModbusTcpFraming, AMegabyteOfStrayFramesIsTakenInOneRead) {
    const Bytes stray = {0xAA, 0xAA, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03};
    Bytes arrived;
    while (arrived.size() < (1u << 20))
        arrived.insert(arrived.end(), stray.begin(), stray.end());
    const Bytes answer = Answer(1);
    arrived.insert(arrived.end(), answer.begin(), answer.end());
    const auto framing = ModbusTcpFraming();
    framing->request(kRequest);
    EXPECT_EQ(Hex(framing->reply(arrived)), kAnswer);
    EXPECT_TRUE(arrived.empty());
}

TEST(RtuOverTcpFraming, TheBytesPassUnchangedAndAreTaken) {
    const auto framing = RtuOverTcpFraming();
    EXPECT_EQ(framing->request(kRequest), kRequest);
    Bytes arrived = {0x01, 0x03, 0x04};
    EXPECT_EQ(framing->reply(arrived), (Bytes{0x01, 0x03, 0x04}));
    EXPECT_TRUE(arrived.empty());
}
