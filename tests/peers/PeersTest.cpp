#include "tests/peers/ModbusSlavePeer.h"
#include "tests/peers/RawPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// The port's side of the line, kept to plain system calls so that the peers are checked on their
// own.
class LineEnd {
public:
    explicit LineEnd(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    }
    ~LineEnd() { ::close(fd_); }
    LineEnd(const LineEnd&) = delete;
    LineEnd& operator=(const LineEnd&) = delete;

    void write(const Bytes& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `count` bytes are in, the line is hung up, or a generous deadline passes.
    Bytes read(std::size_t count) {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                hungUp_ = true;
                break;
            }
            if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    bool hungUp() const { return hungUp_; }

private:
    int fd_;
    bool hungUp_ = false;
};

} // namespace

TEST(RawPeer, DelayedBytesArriveInTheirOrderAndADelayedHangUpFollows) {
    peers::RawPeer peer;
    LineEnd line(peer.devicePath());
    peer.sendAfter({0x01, 0x03}, std::chrono::milliseconds(10));
    peer.sendAfter({0x04}, std::chrono::milliseconds(20));
    // Late enough that a slow reader has taken the bytes: a hang-up drops what is unread.
    peer.hangUpAfter(std::chrono::milliseconds(500));

    EXPECT_EQ(line.read(100), (Bytes{0x01, 0x03, 0x04}));
    EXPECT_TRUE(line.hungUp());
    EXPECT_THROW(peer.send({0x05}), std::logic_error);
}

TEST(RawPeer, RecordsWhatThePortSends) {
    peers::RawPeer peer;
    LineEnd line(peer.devicePath());
    line.write({0x01, 0x03, 0x02, 0x00});
    line.write({0x00, 0x02, 0xC5, 0xB3});
    ASSERT_TRUE(peer.waitForReceived(8));
    EXPECT_EQ(peer.received(), (Bytes{0x01, 0x03, 0x02, 0x00, 0x00, 0x02, 0xC5, 0xB3}));
}

TEST(ModbusSlavePeer, AnswersItsRegistersAndRefusesOthers) {
    peers::ModbusSlavePeer sensor;
    sensor.setRegisters(0x0FA0, 0x0001);
    LineEnd line(sensor.devicePath());

    line.write({0x01, 0x03, 0x02, 0x00, 0x00, 0x02, 0xC5, 0xB3});
    EXPECT_EQ(line.read(9), (Bytes{0x01, 0x03, 0x04, 0x0F, 0xA0, 0x00, 0x01, 0x38, 0xC5}));
    EXPECT_EQ(sensor.requestCount(), 1u);

    // Register 0x0300 does not exist: illegal data address.
    line.write({0x01, 0x03, 0x03, 0x00, 0x00, 0x02, 0xC4, 0x4F});
    EXPECT_EQ(line.read(5), (Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1}));
    EXPECT_EQ(sensor.requestCount(), 2u);
}
