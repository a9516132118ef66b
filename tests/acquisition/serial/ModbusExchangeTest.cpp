#include "acquisition/serial/PosixSerialPort.h"
#include "protocol/SensorFrames.h"
#include "tests/acquisition/serial/PortCalls.h"
#include "tests/peers/ModbusSlavePeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = SerialPort::Bytes;
using port_calls::ReadUntil;

TEST(ModbusExchange, TheSlaveAnswersTheReadRequestWithItsRegisters) {
    struct Case {
        std::uint16_t first, second;
        Bytes reply;
        float value1, value2;
    };
    const std::vector<Case> cases = {
        {0x0FA0, 0x0000, {0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00, 0x00, 0xF9, 0x05}, 4000.0f, 0.0f},
        {0x0217, 0x0000, {0x01, 0x03, 0x04, 0x02, 0x17, 0x00, 0x00, 0x4B, 0x8F}, 535.0f, 0.0f},
        {0xEA61, 0xFFFF, {}, -5534.0f, 0.0f},
    };

    peers::ModbusSlavePeer sensor;
    PosixSerialPort port;
    port.SetDeviceName(sensor.devicePath());
    port.OpenPort();
    const Bytes request(protocol::ReadRequest.begin(), protocol::ReadRequest.end());

    std::size_t requests = 0;
    for (const Case& c : cases) {
        sensor.setRegisters(c.first, c.second);
        ASSERT_TRUE(port.SendBytes(request));
        const Bytes reply = ReadUntil(port, 9);
        ++requests;

        ASSERT_EQ(reply.size(), 9u) << "registers " << c.first << ", " << c.second;
        if (!c.reply.empty()) {
            EXPECT_EQ(reply, c.reply);
        }
        const protocol::DecodedReply decoded =
            protocol::DecodeReply(reply, protocol::SensorType::Distance);
        ASSERT_EQ(decoded.outcome, protocol::ReplyOutcome::Good);
        EXPECT_EQ(decoded.reply.value1, c.value1) << "register " << c.first;
        EXPECT_EQ(decoded.reply.value2, c.value2) << "register " << c.second;
        EXPECT_TRUE(decoded.reply.full);
        EXPECT_EQ(sensor.requestCount(), requests);
    }
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "one reply per request";
}
