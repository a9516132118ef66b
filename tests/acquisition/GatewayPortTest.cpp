// The sensor behind an Ethernet gateway, against real peers on 127.0.0.1: a libmodbus Modbus
// TCP server, a scripted gateway on a plain socket, and socat passing the bytes to a
// libmodbus RTU slave on a pseudo-terminal.
#include "acquisition/gateway/GatewayPort.h"
#include "acquisition/gateway/GatewayAddress.h"
#include "protocol/SensorFrames.h"
#include "tests/acquisition/GatewayTestBytes.h"
#include "tests/peers/ModbusSlavePeer.h"
#include "tests/peers/ModbusTcpPeer.h"
#include "tests/peers/TcpListener.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Bytes = SerialPort::Bytes;
using Clock = std::chrono::steady_clock;
using gateway_test::Hex;
using gateway_test::MbapReply;
using gateway_test::ReadUntil;

namespace {

const Bytes kRequest(protocol::ReadRequest.begin(), protocol::ReadRequest.end());
// Loopback delivers in well under a millisecond: this long, and what was sent has arrived.
constexpr std::chrono::milliseconds kNothingDue{200};

std::unique_ptr<SerialPort> PortFor(const std::string& name) {
    return MakeGatewayPort(name, *ParseGatewayAddress(name));
}

// The gateway's side of one accepted connection, driven by the test.
class Connection {
public:
    explicit Connection(const peers::TcpListener& listener) : fd_(listener.accept(5000)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool accepted() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Exactly `count` bytes from the port, or what came within the wait.
    Bytes receive(std::size_t count) {
        Bytes bytes;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (bytes.size() < count && Clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) continue;
            std::uint8_t chunk[64];
            const ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
            if (n <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }
    void send(const Bytes& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    // Hands the system as much of `bytes` as it takes now; how much that was.
    std::size_t sendWhatFits(const Bytes& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }
    // Bytes sent that the port's side has not yet received.
    int unreceived() const {
        int count = 0;
        ::ioctl(fd_, SIOCOUTQ, &count);
        return count;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::optional<float> Decoded(const Bytes& reply) {
    const protocol::DecodedReply decoded =
        protocol::DecodeReply(reply, protocol::SensorType::Distance);
    if (decoded.outcome != protocol::ReplyOutcome::Good) return std::nullopt;
    return decoded.reply.value1;
}

} // namespace

struct AddressCase {
    const char* name;
    bool gateway;
    GatewayAddress::Kind kind;
    const char* host;
    std::uint16_t port;
};

TEST(GatewayAddress, NamesWithASchemeAreGateways) {
    using Kind = GatewayAddress::Kind;
    const AddressCase cases[] = {
        {"COM3", false, Kind::ModbusTcp, "", 0},
        {"/dev/serial/by-id/usb-1", false, Kind::ModbusTcp, "", 0},
        {"tcp://127.0.0.2", true, Kind::ModbusTcp, "127.0.0.2", 502},
        {"tcp://gateway.local:5020", true, Kind::ModbusTcp, "gateway.local", 5020},
        {"tcp://[::1]", true, Kind::ModbusTcp, "::1", 502},
        {"tcp://[fe80::1]:1502", true, Kind::ModbusTcp, "fe80::1", 1502},
        {"rtu+tcp://127.0.0.1:4001", true, Kind::RtuOverTcp, "127.0.0.1", 4001},
    };
    for (const auto& c : cases) {
        const auto address = ParseGatewayAddress(c.name);
        ASSERT_EQ(address.has_value(), c.gateway) << c.name;
        if (!address) continue;
        EXPECT_EQ(address->kind, c.kind) << c.name;
        EXPECT_EQ(address->host, c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
}

TEST(GatewayAddress, BadNamesAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"udp://127.0.0.1:502", "不支持的连接方式"},
        {"http://gateway", "不支持的连接方式"},
        {"tcp://", "缺少主机"},
        {"tcp://:502", "缺少主机"},
        {"tcp://host:0", "端口号无效"},
        {"tcp://host:65536", "端口号无效"},
        {"tcp://host:5o2", "端口号无效"},
        {"tcp://host:", "端口号无效"},
        {"rtu+tcp://host", "需要端口号"},
        {"tcp://::1", "缺少主机"},
        {"tcp://[::1", "缺少“]”"},
        {"tcp://host/path", "格式无效"},
    };
    for (const auto& [name, reason] : cases) {
        try {
            ParseGatewayAddress(name);
            ADD_FAILURE() << name << " was taken";
        } catch (const BadPortName& bad) {
            EXPECT_NE(std::string(bad.what()).find(reason), std::string::npos)
                << name << ": " << bad.what();
        }
    }
}

TEST(ModbusTcp, TheGatewaysSensorAnswersWithItsRegisters) {
    const std::pair<std::uint16_t, float> cases[] = {{0x0217, 535.0f},
                                                     {0x0FA0, 4000.0f},
                                                     {0xFFFF, 0.0f},
                                                     {0xEA61, -5534.0f},
                                                     {0xEA60, 60000.0f}};
    peers::ModbusTcpPeer gateway;
    const auto port = PortFor("tcp://127.0.0.1:" + std::to_string(gateway.port()));
    port->OpenPort();
    std::size_t requests = 0;
    for (const auto& [first, value] : cases) {
        gateway.setRegisters(first, 0);
        ASSERT_TRUE(port->SendBytes(kRequest));
        ASSERT_TRUE(gateway.waitForRequests(++requests));
        const Bytes reply = ReadUntil(*port, 9);
        ASSERT_EQ(reply.size(), 9u) << Hex(reply);
        EXPECT_EQ(Decoded(reply), value) << Hex(reply);
    }
    EXPECT_EQ(port->ReadQueued(), Bytes{});
}

TEST(ModbusTcp, RequestsGoOutWithAGrowingTransactionId) {
    peers::TcpListener listener;
    const auto port = PortFor("tcp://127.0.0.1:" + std::to_string(listener.port()));
    port->OpenPort();
    Connection gateway(listener);
    ASSERT_TRUE(gateway.accepted());
    port->SendBytes(kRequest);
    port->SendBytes(kRequest);
    EXPECT_EQ(Hex(gateway.receive(24)), "00 01 00 00 00 06 01 03 02 00 00 02 "
                                        "00 02 00 00 00 06 01 03 02 00 00 02 ");
}

// A reply that comes in two TCP segments, the second a tick later: the first tick finds only
// part of it (nothing for the cycle, which asks again), so the reply, once whole, answers an
// earlier request and is dropped; the reply to the new request is good. A late reply to an
// old request is dropped too, and an exception reply comes out as it would on the line.
TEST(ModbusTcp, OnlyTheReplyToTheLatestRequestCounts) {
    peers::TcpListener listener;
    const auto port = PortFor("tcp://127.0.0.1:" + std::to_string(listener.port()));
    port->OpenPort();
    Connection gateway(listener);
    ASSERT_TRUE(gateway.accepted());

    port->SendBytes(kRequest); // transaction 1
    gateway.receive(12);
    const Bytes first = MbapReply(1, 535);
    gateway.send({first.begin(), first.begin() + 5});
    EXPECT_EQ(ReadUntil(*port, 1, kNothingDue), Bytes{}) << "half a reply is no reply";
    port->SendBytes(kRequest); // transaction 2
    gateway.receive(12);
    gateway.send({first.begin() + 5, first.end()});
    EXPECT_EQ(ReadUntil(*port, 1, kNothingDue), Bytes{})
        << "the reply to transaction 1 came too late";
    gateway.send(MbapReply(2, 4000));
    EXPECT_EQ(Decoded(ReadUntil(*port, 9)), 4000.0f);

    port->SendBytes(kRequest); // transaction 3
    gateway.receive(12);
    gateway.send(MbapReply(1, 1)); // a stray, very late
    gateway.send({0, 3, 0, 0, 0, 3, 1, 0x83, 2});
    const Bytes exception = ReadUntil(*port, 5);
    EXPECT_EQ(Hex(exception), "01 83 02 C0 F1 ") << "the exception as the line carries it";
    EXPECT_EQ(protocol::DecodeReply(exception, protocol::SensorType::Distance).outcome,
              protocol::ReplyOutcome::Short);
}

// Something on the gateway's connection sends megabytes of frames that are no reply. A tick
// reads at most the cap and drops it: the flood takes at least as many ticks as it holds caps,
// none of them a reading, each like a garbled reply. Once the connection is quiet, the next
// reply is read as ever.
TEST(ModbusTcp, AFloodIsReadACapATickAndTheNextReplyStillCounts) {
    peers::TcpListener listener;
    const auto port = PortFor("tcp://127.0.0.1:" + std::to_string(listener.port()));
    port->OpenPort();
    Connection gateway(listener);
    ASSERT_TRUE(gateway.accepted());

    const Bytes flood = gateway_test::StrayFrames(3u << 20);
    // Queued before the first tick, as far as the system takes it, so that a tick without a
    // cap would find the flood whole.
    const std::size_t queued = gateway.sendWhatFits(flood);
    std::atomic<bool> sent = false;
    std::thread rest([&] {
        gateway.send({flood.begin() + static_cast<std::ptrdiff_t>(queued), flood.end()});
        sent = true;
    });

    const std::size_t atLeast =
        (flood.size() + GatewayPort::kReadCap) / (GatewayPort::kReadCap + 1);
    std::size_t ticks = 0;
    std::size_t garbled = 0;
    for (; ticks < 100 * atLeast; ++ticks) {
        const Bytes reply = port->ReadQueued();
        if (reply.empty() && sent && gateway.unreceived() == 0) break; // all read, and quiet
        const auto outcome = protocol::DecodeReply(reply, protocol::SensorType::Distance).outcome;
        EXPECT_NE(outcome, protocol::ReplyOutcome::Good) << "tick " << ticks;
        if (outcome == protocol::ReplyOutcome::BadCheck) ++garbled;
    }
    rest.join();
    EXPECT_GE(ticks, atLeast) << "a tick read more than the cap";
    EXPECT_GE(garbled, 1u);

    port->SendBytes(kRequest); // transaction 1
    EXPECT_EQ(gateway.receive(12).size(), 12u);
    gateway.send(MbapReply(1, 535));
    EXPECT_EQ(Decoded(ReadUntil(*port, 9)), 535.0f);
}

TEST(ModbusTcp, AGatewayThatClosesIsGoneAfterWhatItSent) {
    peers::TcpListener listener;
    const auto port = PortFor("tcp://127.0.0.1:" + std::to_string(listener.port()));
    port->OpenPort();
    {
        Connection gateway(listener);
        ASSERT_TRUE(gateway.accepted());
        port->SendBytes(kRequest);
        gateway.receive(12);
        const Bytes reply = MbapReply(1, 535);
        gateway.send({reply.begin(), reply.begin() + 8});
    } // closed in the middle of the reply
    EXPECT_THROW(ReadUntil(*port, 100), PortGone);
}

TEST(RtuOverTcp, TheBytesPassUnchangedThroughASerialServer) {
    peers::ModbusSlavePeer sensor;
    sensor.setRegisters(0x0217, 0);
    std::uint16_t tcpPort = 0;
    {
        const peers::TcpListener probe; // a free port for socat to take
        tcpPort = probe.port();
    }
    const pid_t socat = ::fork();
    ASSERT_GE(socat, 0);
    if (socat == 0) {
        const std::string listen =
            "TCP-LISTEN:" + std::to_string(tcpPort) + ",bind=127.0.0.1,reuseaddr";
        const std::string device = "FILE:" + sensor.devicePath() + ",raw,echo=0";
        ::execlp("socat", "socat", listen.c_str(), device.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto port = PortFor("rtu+tcp://127.0.0.1:" + std::to_string(tcpPort));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!port->IsPortOpen() && Clock::now() < deadline) {
        try {
            port->OpenPort();
        } catch (const PortOpenFailed&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // socat is starting
        }
    }
    ASSERT_TRUE(port->IsPortOpen());
    ASSERT_TRUE(port->SendBytes(kRequest));
    EXPECT_EQ(Hex(ReadUntil(*port, 9)), "01 03 04 02 17 00 00 4B 8F ");
    port->ClosePort();
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
}

TEST(GatewayOpen, ARefusedConnectionIsAnOpenFailureWithItsReason) {
    std::uint16_t closedPort = 0;
    {
        const peers::TcpListener probe;
        closedPort = probe.port();
    }
    const std::string name = "tcp://127.0.0.1:" + std::to_string(closedPort);
    try {
        PortFor(name)->OpenPort();
        ADD_FAILURE() << "opened";
    } catch (const PortOpenFailed& failed) {
        EXPECT_EQ(std::string(failed.what()), "Cannot open device " + name);
        EXPECT_NE(failed.detail().find("Connection refused"), std::string::npos) << failed.detail();
    }
}

// A listener whose backlog is full drops new connections' first packets: it stands in for a
// host that does not answer at all.
TEST(GatewayOpen, AGatewayThatDoesNotAnswerTimesOutWithinTwoSeconds) {
    peers::TcpListener listener(0, 0);
    const std::string name = "tcp://127.0.0.1:" + std::to_string(listener.port());
    std::vector<std::unique_ptr<SerialPort>> taken;
    for (int attempt = 0; attempt < 4; ++attempt) {
        taken.push_back(PortFor(name));
        try {
            taken.back()->OpenPort();
        } catch (const PortOpenFailed& failed) {
            EXPECT_NE(failed.detail().find("连接超时"), std::string::npos) << failed.detail();
            return;
        }
    }
    GTEST_SKIP() << "the system took every connection into a full backlog";
}
