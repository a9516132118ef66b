// The gateway's port through the Winsock stream, against a listener of the test's own on
// 127.0.0.1 (under Wine, or on Windows itself): the connect, a request and its reply, a flood
// read a cap a tick, a peer that closes, a refused connect.
#include "acquisition/gateway/GatewayAddress.h"
#include "acquisition/gateway/GatewayPort.h"
#include "protocol/SensorFrames.h"
#include "tests/acquisition/GatewayTestBytes.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

using Bytes = SerialPort::Bytes;
using gateway_test::Hex;
using gateway_test::MbapReply;
using gateway_test::ReadUntil;

namespace {

// The port sends this wrapped for the gateway, so the first test expects the listener to receive
// 12 bytes for it.
const Bytes kRequest(protocol::ReadRequest.begin(), protocol::ReadRequest.end());

// A listening socket on 127.0.0.1 at a free port, and the one connection it accepts.
class Gateway {
public:
    // The port number is left zero, so bind lets the system pick a free loopback port, and
    // getsockname reads back which one. Each test thus gets its own listener with no fixed port to
    // collide on.
    Gateway() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        // getsockname takes the buffer size in and writes the used size back, so it needs a
        // variable rather than a constant.
        int length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // The accepted connection is closed before the listener. WSACleanup balances this instance's
    // own WSAStartup, and Winsock counts those calls, so two Gateway objects alive at once stay
    // valid.
    ~Gateway() {
        hangUp();
        closesocket(listener_);
        WSACleanup();
    }
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    std::string name() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return port_; }
    // Waiting up to 5 s in select means a port that never connects makes this return false and the
    // test fail, instead of blocking accept forever.
    bool accept() {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listener_, &ready);
        timeval wait{5, 0};
        if (::select(0, &ready, nullptr, nullptr, &wait) != 1) return false;
        connection_ = ::accept(listener_, nullptr, nullptr);
        return connection_ != INVALID_SOCKET;
    }
    // recv may return fewer bytes than asked, so it loops. On close (0) or error (negative) it
    // stops and returns only what came, which is why callers compare sizes.
    Bytes receive(std::size_t count) {
        Bytes bytes(count);
        std::size_t got = 0;
        while (got < count) {
            const int n = ::recv(connection_, reinterpret_cast<char*>(bytes.data() + got),
                                 static_cast<int>(count - got), 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }
    // Without waiting: how much of `bytes` the system took.
    std::size_t sendWhatFits(const Bytes& bytes) {
        // Non-blocking mode makes send fail once the system's buffer is full instead of waiting
        // for a reader. The mode is restored afterwards, so receive still blocks.
        u_long nonBlocking = 1;
        ioctlsocket(connection_, FIONBIO, &nonBlocking);
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = ::send(connection_, reinterpret_cast<const char*>(bytes.data() + sent),
                                 static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        nonBlocking = 0;
        ioctlsocket(connection_, FIONBIO, &nonBlocking);
        return sent;
    }
    // ASSERT_EQ in a helper only returns from the helper. The test records the failure and carries
    // on.
    void send(const Bytes& bytes) { ASSERT_EQ(sendWhatFits(bytes), bytes.size()); }
    // Safe to call twice, because the handle is reset. The destructor relies on this after a test
    // has already hung up.
    void hangUp() {
        if (connection_ != INVALID_SOCKET) closesocket(connection_);
        connection_ = INVALID_SOCKET;
    }

private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET connection_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

std::unique_ptr<SerialPort> PortFor(const std::string& name) {
    return MakeGatewayPort(name, *ParseGatewayAddress(name));
}

} // namespace

TEST(GatewayPortWin32, ARequestGoesOutAndItsReplyComesBack) {
    Gateway gateway;
    const auto port = PortFor(gateway.name());
    port->OpenPort();
    ASSERT_TRUE(gateway.accept());
    ASSERT_TRUE(port->SendBytes(kRequest));
    EXPECT_EQ(Hex(gateway.receive(12)), "00 01 00 00 00 06 01 03 02 00 00 02 ");
    gateway.send(MbapReply(1, 0x0217));
    EXPECT_EQ(Hex(ReadUntil(*port, 9)), "01 03 04 02 17 00 00 4B 8F ");
}

// A flood queued whole before the first tick: the ticks read it a cap at a time, none of them a
// reading, and the reply after it counts.
TEST(GatewayPortWin32, AFloodIsReadACapATick) {
    Gateway gateway;
    const auto port = PortFor(gateway.name());
    port->OpenPort();
    ASSERT_TRUE(gateway.accept());
    const Bytes flood = gateway_test::StrayFrames(1u << 20);
    if (gateway.sendWhatFits(flood) < flood.size())
        GTEST_SKIP() << "the system does not queue a megabyte unread";

    // This is ceil(flood / (kReadCap + 1)), a count that a reader keeping to the cap always
    // reaches. Were the cap 4096, the 1,048,576-byte flood gives (1048576 + 4096) / 4097 = 256.
    const std::size_t atLeast =
        (flood.size() + GatewayPort::kReadCap) / (GatewayPort::kReadCap + 1);
    std::size_t ticks = 0;
    // The bound of 100 times that count stops a port that never runs dry from looping forever. The
    // first empty read ends the drain.
    for (; ticks < 100 * atLeast; ++ticks) {
        const Bytes reply = port->ReadQueued();
        if (reply.empty()) break;
        // The flood's frames are not replies, so every chunk a tick returns must decode as a bad
        // check, never as a reading.
        EXPECT_EQ(protocol::DecodeReply(reply, protocol::SensorType::Distance).outcome,
                  protocol::ReplyOutcome::BadCheck);
    }
    EXPECT_GE(ticks, atLeast) << "a tick read more than the cap";

    // After the drain, a normal request and reply must still work, so no flood bytes are left in
    // front of the reply.
    port->SendBytes(kRequest);
    EXPECT_EQ(gateway.receive(12).size(), 12u);
    gateway.send(MbapReply(1, 0x0217));
    EXPECT_EQ(Hex(ReadUntil(*port, 9)), "01 03 04 02 17 00 00 4B 8F ");
}

TEST(GatewayPortWin32, AGatewayThatClosesIsGone) {
    Gateway gateway;
    const auto port = PortFor(gateway.name());
    port->OpenPort();
    ASSERT_TRUE(gateway.accept());
    gateway.hangUp();
    // ReadUntil reads as ticks do, and a read after the peer closed must throw PortGone rather
    // than return empty.
    EXPECT_THROW(ReadUntil(*port, 1), PortGone);
}

TEST(GatewayPortWin32, ARefusedConnectSaysWhere) {
    std::uint16_t closed = 0;
    {
        const Gateway probe;
        closed = probe.port();
    }
    const std::string name = "tcp://127.0.0.1:" + std::to_string(closed);
    try {
        PortFor(name)->OpenPort();
        ADD_FAILURE() << "opened";
    } catch (const PortOpenFailed& failed) {
        // rfind at position 0 tests for a prefix: the detail must begin with host, port and a
        // full-width colon.
        EXPECT_EQ(failed.detail().rfind("127.0.0.1:" + std::to_string(closed) + "：", 0), 0u)
            << failed.detail();
    }
}
