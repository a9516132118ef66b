// A port whose device goes away and comes back, on real pseudo-terminals: which failures mean
// "gone", and which devices a retry may open.
#include "acquisition/ReconnectingPort.h"
#include "acquisition/serial/PosixSerialPort.h"
#include "tests/peers/RawPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

namespace {

// Counts how often a file is opened, as the kernel reports it.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    int opens() {
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n <= 0) return opens_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->mask & IN_OPEN) ++opens_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
    int opens_ = 0;
};

class ReconnectingPortTest : public ::testing::Test {
protected:
    void pointLinkAt(const std::string& device) {
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(QString::fromStdString(device), link));
    }
    // Reads as a tick does; true when the port was away.
    bool away() {
        try {
            port.ReadQueued();
        } catch (const PortAway&) {
            return true;
        }
        return false;
    }

    QTemporaryDir folder;
    QString link = folder.filePath("sensor");
    PosixSerialPort device;
    ReconnectingPort port{device};
};

TEST_F(ReconnectingPortTest, AHungUpLineIsGoneForReadsAndWrites) {
    for (const bool writing : {false, true}) {
        peers::RawPeer peer;
        pointLinkAt(peer.devicePath());
        port.SetDeviceName(link.toStdString());
        port.OpenPort();
        peer.hangUp();
        if (writing)
            EXPECT_THROW(port.SendBytes({0x01}), PortGone);
        else
            EXPECT_THROW(port.ReadQueued(), PortGone);
        EXPECT_TRUE(port.isWaiting());
        EXPECT_TRUE(port.IsPortOpen()) << "the operator still sees it open";
        EXPECT_FALSE(device.IsPortOpen()) << "the device itself is let go";
        EXPECT_THROW(port.SendBytes({0x01}), PortAway);
        port.ClosePort();
        EXPECT_FALSE(port.IsPortOpen());
        EXPECT_FALSE(port.isWaiting());
    }
}

// An open raises a serial line's DTR and RTS, which some devices take as a reset: while the
// device is away, nothing is opened that has not newly appeared, and a newcomer that turns out
// to be held by another program is tried once only.
TEST_F(ReconnectingPortTest, RetriesOpenOnlyADeviceThatCameBackAndOnlyOnce) {
    peers::RawPeer gone;
    pointLinkAt(gone.devicePath());
    port.SetDeviceName(link.toStdString());
    port.OpenPort();
    gone.hangUp(); // its node stays, as a dead line's may
    EXPECT_THROW(port.ReadQueued(), PortGone);

    OpenWatch goneOpens(gone.devicePath());
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_TRUE(away());
    EXPECT_EQ(goneOpens.opens(), 0);

    peers::RawPeer held;
    PosixSerialPort otherProgram;
    otherProgram.SetDeviceName(held.devicePath());
    otherProgram.OpenPort();
    OpenWatch heldOpens(held.devicePath());
    pointLinkAt(held.devicePath());
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_TRUE(away());
    EXPECT_EQ(heldOpens.opens(), 1);

    peers::RawPeer back;
    pointLinkAt(back.devicePath());
    EXPECT_FALSE(away());
    EXPECT_FALSE(port.isWaiting());
    ASSERT_TRUE(port.SendBytes({0x01, 0x03}));
    EXPECT_TRUE(back.waitForReceived(2));
}

// A device that opens but fails again (a driver that lost its adapter, say) would otherwise
// put one message in front of the operator at every retry.
TEST_F(ReconnectingPortTest, AFailureBeforeTheDeviceSentAnythingIsNotToldAgain) {
    peers::RawPeer first;
    pointLinkAt(first.devicePath());
    port.SetDeviceName(link.toStdString());
    port.OpenPort();
    first.hangUp();
    EXPECT_THROW(port.ReadQueued(), PortGone);

    peers::RawPeer silent;
    pointLinkAt(silent.devicePath());
    EXPECT_FALSE(away()) << "reopened";
    silent.hangUp();
    EXPECT_THROW(port.SendBytes({0x01}), PortAway) << "the same trouble, not told again";
    EXPECT_TRUE(port.isWaiting());

    peers::RawPeer working;
    pointLinkAt(working.devicePath());
    EXPECT_FALSE(away()) << "reopened";
    working.send({0x01, 0x03});
    ASSERT_TRUE(working.waitUntilQueued(2));
    EXPECT_EQ(port.ReadQueued().size(), 2u);
    working.hangUp();
    EXPECT_THROW(port.ReadQueued(), PortGone) << "gone after it worked: told again";
}

} // namespace
