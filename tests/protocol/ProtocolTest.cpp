#include "protocol/ModbusCRC.h"
#include "protocol/SensorFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace protocol;

namespace {

std::string hex(const std::vector<Byte>& bytes)
{
    std::string s;
    char buf[4];
    for (Byte b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

std::vector<Byte> ascii(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

std::vector<Byte> withCheck(std::vector<Byte> frame)
{
    const CheckBytes c = ModbusCRC(frame);
    frame.push_back(c[0]);
    frame.push_back(c[1]);
    return frame;
}

} // namespace

TEST(ModbusCRC, KnownAnswers)
{
    struct Case {
        std::vector<Byte> input;
        CheckBytes expected;
    };
    const std::vector<Case> cases = {
        {{}, {0xFF, 0xFF}},
        {{0x01, 0x03, 0x02, 0x00, 0x00, 0x02}, {0xC5, 0xB3}},
        {ascii("123456789"), {0x37, 0x4B}},
        {{0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00, 0x00}, {0xF9, 0x05}},
    };
    for (const Case& c : cases) {
        const CheckBytes got = ModbusCRC(c.input);
        EXPECT_EQ(got, c.expected) << "input " << hex(c.input) << " expected "
                                   << hex({c.expected[0], c.expected[1]}) << " got "
                                   << hex({got[0], got[1]});
    }
}

TEST(ReadRequest, IsTheFixedFrameWithItsOwnCheck)
{
    const std::vector<Byte> request(ReadRequest.begin(), ReadRequest.end());
    EXPECT_EQ(hex(request), "01 03 02 00 00 02 C5 B3 ");
    EXPECT_EQ(withCheck({request.begin(), request.begin() + 6}), request);
}

TEST(DecodeReply, Outcomes)
{
    const std::vector<Byte> reply4000 = {0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00, 0x00, 0xF9, 0x05};
    std::vector<Byte> twoReplies = reply4000;
    twoReplies.insert(twoReplies.end(), reply4000.begin(), reply4000.end());
    std::vector<Byte> withNoise = reply4000;
    withNoise.push_back(0xAA);
    std::vector<Byte> noiseFirst = {0x55};
    noiseFirst.insert(noiseFirst.end(), reply4000.begin(), reply4000.end());

    struct Case {
        const char* name;
        std::vector<Byte> bytes;
        int sensorKind;
        ReplyOutcome outcome;
        float value1, value2;
        bool full;
    };
    const std::vector<Case> cases = {
        {"empty read", {}, 1, ReplyOutcome::Short, 0, 0, false},
        {"exception reply", withCheck({0x01, 0x83, 0x02}), 1, ReplyOutcome::Short, 0, 0, false},
        {"six bytes", {0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00}, 1, ReplyOutcome::Short, 0, 0, false},
        {"reply of 4000", reply4000, 1, ReplyOutcome::Good, 4000, 0, true},
        {"wrong header, right check", withCheck({0x07, 0x10, 0x99, 0x02, 0x17, 0x00, 0x05}), 1,
         ReplyOutcome::Good, 535, 5, true},
        {"corrupt check", {0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00, 0x00, 0xF9, 0x06}, 1,
         ReplyOutcome::BadCheck, 0, 0, false},
        {"two replies together", twoReplies, 1, ReplyOutcome::BadCheck, 0, 0, false},
        {"reply plus noise", withNoise, 1, ReplyOutcome::BadCheck, 0, 0, false},
        {"noise before reply", noiseFirst, 1, ReplyOutcome::BadCheck, 0, 0, false},
        {"7 of 9 bytes", {0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00, 0x00}, 1, ReplyOutcome::BadCheck, 0,
         0, false},
        // value2 is read from offsets 5 and 6, which here hold the check bytes.
        // value2 is read from offsets 5 and 6, which here hold check bytes.
        {"7 bytes that pass the check", {0x01, 0x03, 0x04, 0x00, 0x10, 0x59, 0x89}, 1,
         ReplyOutcome::Good, 16, 22921, false},
        {"8 bytes that pass the check", {0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x49, 0x3A}, 1,
         ReplyOutcome::Good, 16, 73, false},
        {"0xFFFF and 0xEA61", withCheck({0x01, 0x03, 0x04, 0xFF, 0xFF, 0xEA, 0x61}), 1,
         ReplyOutcome::Good, 0, -5534, true},
        {"0xEA60 stays positive", withCheck({0x01, 0x03, 0x04, 0xEA, 0x60, 0xFF, 0xFE}), 1,
         ReplyOutcome::Good, 60000, -1, true},
        {"kind 2 divides by ten", withCheck({0x01, 0x03, 0x04, 0x00, 0xFA, 0xFF, 0xF6}), 2,
         ReplyOutcome::Good, 25.0f, -0.9f, true},
    };
    for (const Case& c : cases) {
        const DecodedReply got =
            DecodeReply(c.bytes, static_cast<protocol::SensorType>(c.sensorKind));
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.bytes));
        ASSERT_EQ(got.outcome, c.outcome);
        if (c.outcome != ReplyOutcome::Good)
            continue;
        EXPECT_EQ(got.reply.value1, c.value1);
        EXPECT_EQ(got.reply.value2, c.value2);
        EXPECT_EQ(got.reply.full, c.full);
    }
}
