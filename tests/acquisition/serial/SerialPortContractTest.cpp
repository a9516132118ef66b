// What every SerialPort does, whatever is behind it: the same cases against a serial line on this
// system (a pseudo-terminal with the libmodbus RTU slave on POSIX, the COM ports that
// tests/wine/with-peers.sh leads to the peers under Wine) and against a Modbus TCP gateway (the
// libmodbus TCP server on 127.0.0.1). Each kind instantiates them in a file of its own.
#include "tests/acquisition/serial/SerialPortContract.h"

#include "protocol/SensorFrames.h"
#include "tests/acquisition/serial/PortCalls.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Bytes = SerialPort::Bytes;
using port_calls::FailureText;
using port_calls::ReadUntil;

namespace {

const Bytes kReply535 = {0x01, 0x03, 0x04, 0x02, 0x17, 0x00, 0x00, 0x4B, 0x8F};
constexpr const char* kNoDevice = "no such device here: see the file that instantiates this kind";

Bytes ReadRequest() {
    return {protocol::ReadRequest.begin(), protocol::ReadRequest.end()};
}

// One request, answered with the sensor's reply and nothing more.
void Exchange(SerialPort& port) {
    ASSERT_TRUE(port.SendBytes(ReadRequest()));
    const Bytes reply = ReadUntil(port, kReply535.size());
    EXPECT_EQ(reply, kReply535);
    const protocol::DecodedReply decoded =
        protocol::DecodeReply(reply, protocol::SensorType::Distance);
    ASSERT_EQ(decoded.outcome, protocol::ReplyOutcome::Good);
    EXPECT_EQ(decoded.reply.value1, 535.0f);
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "one reply per request";
}

// What `call` throws first, tried as ticks would until it throws or a generous deadline passed:
// "PortGone: text", "runtime_error: text", or "(no error)".
std::string FirstFailure(const std::function<void()>& call) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            call();
        } catch (const PortGone& gone) {
            return std::string("PortGone: ") + gone.what();
        } catch (const std::runtime_error& error) {
            return std::string("runtime_error: ") + error.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "(no error)";
}

} // namespace

TEST_P(SerialPortContract, EveryCallButOpenFailsOnAClosedPort) {
    struct Case {
        const char* operation;
        std::function<void(SerialPort&)> call;
    };
    const std::vector<Case> cases = {
        {"ClosePort", [](SerialPort& p) { p.ClosePort(); }},
        {"SendBytes", [](SerialPort& p) { p.SendBytes({0x01}); }},
        {"SendBytes of nothing", [](SerialPort& p) { p.SendBytes({}); }},
        {"ReadQueued", [](SerialPort& p) { p.ReadQueued(); }},
    };
    for (const Case& c : cases) {
        const auto neverOpened = subject->missingDevice().port;
        EXPECT_EQ(FailureText([&] { c.call(*neverOpened); }), "Device not opened.")
            << c.operation << " on a port never opened";

        const auto port = subject->sensorPort();
        if (!port) continue;
        port->OpenPort();
        port->ClosePort();
        EXPECT_EQ(FailureText([&] { c.call(*port); }), "Device not opened.")
            << c.operation << " after ClosePort";
    }
}

TEST_P(SerialPortContract, OpensClosesAndOpensAgain) {
    const auto port = subject->sensorPort();
    if (!port) GTEST_SKIP() << kNoDevice;
    EXPECT_FALSE(port->IsPortOpen());
    port->OpenPort();
    ASSERT_TRUE(port->IsPortOpen());
    EXPECT_TRUE(port->TryReopen()) << "an open port needs no reopening";

    EXPECT_EQ(FailureText([&] { port->OpenPort(); }), "Device is allready opened.");
    EXPECT_TRUE(port->IsPortOpen()) << "a second OpenPort keeps the port open";
    Exchange(*port);

    port->ClosePort();
    EXPECT_FALSE(port->IsPortOpen());
    port->OpenPort();
    ASSERT_TRUE(port->IsPortOpen());
    Exchange(*port);
    port->ClosePort();
    EXPECT_FALSE(port->IsPortOpen());
}

TEST_P(SerialPortContract, ARequestIsAnsweredWithTheSensorsReply) {
    const auto port = subject->sensorPort();
    if (!port) GTEST_SKIP() << kNoDevice;
    port->OpenPort();
    EXPECT_EQ(port->ReadQueued(), Bytes{}) << "nothing was asked yet";
    EXPECT_TRUE(port->SendBytes({})) << "nothing to send is sent at once";
    Exchange(*port);
    Exchange(*port);
}

TEST_P(SerialPortContract, AMissingDeviceDoesNotOpenNorReopen) {
    const PortSubject::NamedPort missing = subject->missingDevice();
    SerialPort& port = *missing.port;
    EXPECT_EQ(FailureText([&] { port.OpenPort(); }), "Cannot open device " + missing.name);
    EXPECT_FALSE(port.IsPortOpen());
    EXPECT_FALSE(port.TryReopen());
    EXPECT_FALSE(port.IsPortOpen());
}

TEST_P(SerialPortContract, ADeviceThatGoesAwayIsGoneUntilClosedAndNotReopened) {
    const auto port = subject->portToDeviceThatGoes();
    if (!port) GTEST_SKIP() << kNoDevice;
    port->OpenPort();
    ASSERT_TRUE(port->IsPortOpen());
    subject->takeDeviceAway(*port);

    const std::string read =
        FirstFailure([&] { EXPECT_EQ(port->ReadQueued(), Bytes{}) << "the device sent nothing"; });
    EXPECT_EQ(read.rfind("PortGone: Unable to read from port. (", 0), 0u) << read;
    // A write may still be taken while the system has not learnt that the far end is gone (the
    // first one after a gateway closed, say); the next one fails.
    const std::string write = FirstFailure([&] { port->SendBytes(ReadRequest()); });
    EXPECT_EQ(write.rfind("PortGone: Unable to write to port. (", 0), 0u) << write;

    EXPECT_TRUE(port->IsPortOpen()) << "open until the caller closes it";
    port->ClosePort();
    EXPECT_FALSE(port->IsPortOpen());
    EXPECT_FALSE(port->TryReopen()) << "the device has not come back";
    EXPECT_FALSE(port->IsPortOpen());
}
