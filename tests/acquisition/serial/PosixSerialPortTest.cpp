#include "acquisition/serial/PosixSerialPort.h"

#include "tests/acquisition/serial/PortCalls.h"
#include "tests/peers/PseudoTerminal.h"
#include "tests/peers/RawPeer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = SerialPort::Bytes;
using port_calls::FailureText;

namespace {

std::string TransferFailure(const char* text, int error) {
    return std::string(text) + " (error " + std::to_string(error) + ": " + std::strerror(error) +
           ")";
}

speed_t OutputSpeed(const termios& line) {
    return cfgetospeed(&line);
}

// Every byte value, the ones a terminal likes to interpret among them (CR, LF, XON, XOFF, Ctrl-C).
Bytes AllByteValues() {
    Bytes bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

// A folder of its own for each test, removed with it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "serialport-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class PortOnPty : public ::testing::Test {
protected:
    void open() {
        port.SetDeviceName(peer.devicePath());
        port.OpenPort();
    }

    peers::RawPeer peer;
    PosixSerialPort port;
};

} // namespace

TEST_F(PortOnPty, AppliesTheLineSettingsAndRestoresTheTerminalsOnClose) {
    // Start from a line set up for something else entirely: a cooked, echoing terminal with
    // handshakes, parity and another frame, as another program could have left it.
    termios cooked = peer.lineSettings();
    cfsetispeed(&cooked, B19200);
    cfsetospeed(&cooked, B19200);
    cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    cooked.c_iflag |= IXON | IXOFF | ICRNL | INPCK;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    {
        const int fd = ::open(peer.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &cooked), 0);
        ::close(fd);
    }
    // What the terminal kept of it: a pseudo-terminal insists on 8 data bits without parity.
    const termios before = peer.lineSettings();
    ASSERT_EQ(before.c_lflag & ECHO, tcflag_t(ECHO));

    open();
    ASSERT_TRUE(port.IsPortOpen());
    const termios line = peer.lineSettings();
    EXPECT_EQ(cfgetispeed(&line), B9600);
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_TRUE(peer.exclusive());

    port.ClosePort();
    EXPECT_FALSE(port.IsPortOpen());
    EXPECT_FALSE(peer.exclusive()) << "exclusive mode left set keeps the next user out";
    const termios restored = peer.lineSettings();
    EXPECT_EQ(cfgetospeed(&restored), cfgetospeed(&before));
    EXPECT_EQ(restored.c_cflag, before.c_cflag);
    EXPECT_EQ(restored.c_iflag, before.c_iflag);
    EXPECT_EQ(restored.c_oflag, before.c_oflag);
    EXPECT_EQ(restored.c_lflag, before.c_lflag);

    port.OpenPort();
    EXPECT_TRUE(port.IsPortOpen());
    EXPECT_EQ(OutputSpeed(peer.lineSettings()), B9600);
}

TEST_F(PortOnPty, ASecondOpenOfTheSameDeviceFailsEvenForRoot) {
    TempFolder folder;
    const fs::path link = folder.path() / "sensor";
    fs::create_symlink(peer.devicePath(), link);
    open();

    for (const std::string& name : {peer.devicePath(), link.string()}) {
        PosixSerialPort second;
        second.SetDeviceName(name);
        EXPECT_EQ(FailureText([&] { second.OpenPort(); }), "Cannot open device " + name)
            << "second open through " << name << (::geteuid() == 0 ? " as root" : "");
        EXPECT_FALSE(second.IsPortOpen()) << name;
    }

    // The first user keeps the device, working and exclusive.
    EXPECT_TRUE(peer.exclusive());
    ASSERT_TRUE(port.SendBytes({0x42}));
    ASSERT_TRUE(peer.waitForReceived(1));
    EXPECT_EQ(peer.received(), Bytes{0x42});
}

TEST_F(PortOnPty, ADeviceAnotherProgramHoldsDoesNotOpen) {
    // Other programs claim a port in one of two ways; either must keep us out, root or not.
    struct Case {
        const char* claim;
        std::function<int(int)> take;
        std::function<void(int)> give;
    };
    const std::vector<Case> cases = {
        {"lock", [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); },
         [](int fd) { ::flock(fd, LOCK_UN); }},
        {"exclusive mode", [](int fd) { return ::ioctl(fd, TIOCEXCL); },
         [](int fd) { ::ioctl(fd, TIOCNXCL); }},
    };
    for (const Case& c : cases) {
        const int other = ::open(peer.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(other, 0);
        ASSERT_EQ(c.take(other), 0) << c.claim;

        EXPECT_EQ(FailureText([&] { open(); }), "Cannot open device " + peer.devicePath())
            << "held by another program's " << c.claim;
        EXPECT_FALSE(port.IsPortOpen()) << c.claim;

        c.give(other);
        ::close(other);
        open();
        EXPECT_TRUE(port.IsPortOpen()) << "released " << c.claim;
        port.ClosePort();
    }
}

TEST(PosixSerialPort, ADeviceThatCannotBeOpenedLeavesThePortClosed) {
    TempFolder folder;
    const std::vector<std::string> names = {
        "ttyNoSuchDevice",
        "COM250",
        "/dev/no/such/device",
        (folder.path() / "missing").string(),
        folder.path().string(), // a folder cannot be opened for reading and writing
        "",
    };
    for (const std::string& name : names) {
        PosixSerialPort port;
        port.SetDeviceName(name);
        EXPECT_EQ(FailureText([&] { port.OpenPort(); }), "Cannot open device " + name)
            << "name \"" << name << "\"";
        EXPECT_FALSE(port.IsPortOpen()) << "name \"" << name << "\"";
    }
}

TEST(PosixSerialPort, ARegularFileFailsAtTheLineSettingsAndIsNeverWritten) {
    TempFolder folder;
    const fs::path file = folder.path() / "not-a-port";
    const std::string content = "a file that is not a serial port\n";
    std::ofstream(file, std::ios::binary) << content;

    PosixSerialPort port;
    port.SetDeviceName(file.string());
    EXPECT_EQ(FailureText([&] { port.OpenPort(); }), "Unable to update device control block.");
    // Opened all the same; the caller is the one to close it.
    EXPECT_TRUE(port.IsPortOpen());
    EXPECT_EQ(FailureText([&] {
                  port.SendBytes({0x01, 0x03});
              }),
              TransferFailure("Unable to write to port.", ENOTTY));
    EXPECT_EQ(FailureText([&] { port.ReadQueued(); }),
              TransferFailure("Unable to read from port.", ENOTTY));
    port.ClosePort();
    EXPECT_FALSE(port.IsPortOpen());

    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

TEST_F(PortOnPty, BytesThatArrivedBeforeTheOpenAreNeverRead) {
    peer.send({0x01, 0x03, 0x04, 0x02, 0x17});
    ASSERT_TRUE(peer.waitUntilQueued(5));
    open();
    EXPECT_EQ(port.ReadQueued(), Bytes{});

    peer.send({0xAA, 0x55});
    ASSERT_TRUE(peer.waitUntilQueued(2));
    EXPECT_EQ(port.ReadQueued(), (Bytes{0xAA, 0x55}));
}

TEST_F(PortOnPty, ReadQueuedReturnsExactlyWhatIsQueued) {
    open();
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "nothing queued";

    const Bytes all = AllByteValues();
    peer.send(all);
    ASSERT_TRUE(peer.waitUntilQueued(all.size()));
    EXPECT_EQ(port.ReadQueued(), all);
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "every byte was taken by the first read";

    peer.send({0x00});
    ASSERT_TRUE(peer.waitUntilQueued(1));
    EXPECT_EQ(port.ReadQueued(), Bytes{0x00});
}

// A tick must not stall on a silent sensor: bytes still on their way are left for the next read.
TEST_F(PortOnPty, ReadQueuedDoesNotWaitForBytesOnTheirWay) {
    open();
    peer.sendAfter({0x2A}, std::chrono::milliseconds(300));
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "the read waited for a byte not yet queued";
    ASSERT_TRUE(peer.waitUntilQueued(1));
    EXPECT_EQ(port.ReadQueued(), Bytes{0x2A});
}

TEST_F(PortOnPty, SendBytesWritesEveryByteUnchanged) {
    open();
    EXPECT_TRUE(port.SendBytes({}));

    const Bytes all = AllByteValues();
    EXPECT_TRUE(port.SendBytes(all));
    ASSERT_TRUE(peer.waitForReceived(all.size()));
    EXPECT_EQ(peer.received(), all);
}

TEST(PosixSerialPort, SendBytesGivesUpWhenTheLineTakesNoMore) {
    // Nobody reads this terminal's far end, so its queues fill and stay full.
    peers::PseudoTerminal terminal;
    PosixSerialPort port;
    port.SetDeviceName(terminal.slavePath());
    port.OpenPort();
    EXPECT_FALSE(port.SendBytes(Bytes(1 << 20, 0x5A)));
    EXPECT_TRUE(port.IsPortOpen());
}

TEST_F(PortOnPty, AHungUpLineFailsReadsAndWrites) {
    open();
    peer.send({0x01, 0x02});
    ASSERT_TRUE(peer.waitUntilQueued(2));
    peer.hangUp();

    EXPECT_EQ(FailureText([&] { port.ReadQueued(); }),
              TransferFailure("Unable to read from port.", EIO));
    EXPECT_EQ(FailureText([&] { port.ReadQueued(); }),
              TransferFailure("Unable to read from port.", EIO))
        << "a hung-up line must keep failing, not turn into empty reads";
    EXPECT_EQ(FailureText([&] { port.SendBytes({0x01}); }),
              TransferFailure("Unable to write to port.", EIO));
    EXPECT_TRUE(port.IsPortOpen());
    port.ClosePort();
    EXPECT_FALSE(port.IsPortOpen());
}

TEST_F(PortOnPty, OperationsOnAClosedPortFail) {
    struct Case {
        const char* operation;
        std::function<void(PosixSerialPort&)> call;
    };
    const std::vector<Case> cases = {
        {"ClosePort", [](PosixSerialPort& p) { p.ClosePort(); }},
        {"SendBytes", [](PosixSerialPort& p) { p.SendBytes({0x01}); }},
        {"SendBytes of nothing", [](PosixSerialPort& p) { p.SendBytes({}); }},
        {"ReadQueued", [](PosixSerialPort& p) { p.ReadQueued(); }},
    };
    for (const Case& c : cases) {
        PosixSerialPort neverOpened;
        EXPECT_EQ(FailureText([&] { c.call(neverOpened); }), "Device not opened.")
            << c.operation << " on a port never opened";

        open();
        port.ClosePort();
        EXPECT_EQ(FailureText([&] { c.call(port); }), "Device not opened.")
            << c.operation << " after ClosePort";
    }
    EXPECT_TRUE(peer.received().empty());
}

TEST_F(PortOnPty, ANameSetWhileOpenIsIgnored) {
    open();
    port.SetDeviceName("ttyNoSuchDevice");
    port.ClosePort();
    port.OpenPort();
    EXPECT_TRUE(port.IsPortOpen());
}

TEST_F(PortOnPty, DestroyingAnOpenPortReleasesTheDevice) {
    {
        PosixSerialPort first;
        first.SetDeviceName(peer.devicePath());
        first.OpenPort();
    }
    EXPECT_FALSE(peer.exclusive());
    open();
    EXPECT_TRUE(port.IsPortOpen());
}
