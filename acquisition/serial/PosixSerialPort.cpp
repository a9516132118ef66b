#include "acquisition/serial/PosixSerialPort.h"

#include "acquisition/serial/SerialLine.h"
#include "acquisition/serial/SystemSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

namespace {

using Error = SerialLine::Error;

// The error of the call that just failed; EIO where a call failed without saying why.
Error LastError() {
    return errno != 0 ? static_cast<Error>(errno) : EIO;
}

// The device node a path leads to now, following links; nullopt when there is none. A node made
// anew (a re-plugged adapter, a new pseudo-terminal behind the same link) differs even where the
// kernel reuses its number.
std::optional<SerialLine::DeviceIdentity> NodeAt(const std::string& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return std::nullopt;
    return SerialLine::DeviceIdentity{
        {static_cast<std::uint64_t>(node.st_dev), static_cast<std::uint64_t>(node.st_ino),
         static_cast<std::uint64_t>(node.st_rdev), static_cast<std::uint64_t>(node.st_ctim.tv_sec),
         static_cast<std::uint64_t>(node.st_ctim.tv_nsec)}};
}

// A POSIX terminal device at 9600 bit/s, 8 data bits, no parity, one stop bit, no flow control,
// raw, with DTR and RTS held inactive; non-blocking, with a flock and TIOCEXCL held while open.
class PosixSerialLine final : public SerialLine {
public:
    bool open(const std::string& path) override {
        do {
            // Non-blocking, or the open of a modem line could wait for a carrier that never comes.
            fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        return fd_ >= 0;
    }

    std::optional<DeviceIdentity> openedDevice(const std::string& path) override {
        return NodeAt(path);
    }

    bool claimExclusiveUse() override {
        // TIOCEXCL keeps other users out, but not root; an advisory lock on the device's inode
        // also catches a second open by root and through any other path (a symlink) to the same
        // device.
        int rc = 0;
        do {
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        // Only a lock held elsewhere keeps us out; a device that takes no locks is still usable.
        const bool locked = rc != 0 && errno == EWOULDBLOCK;
        int held = 0;
#ifdef TIOCGEXCL
        // A program that asked for exclusive use without locking is let in by the kernel only
        // because we may be root; it still holds the device.
        if (::ioctl(fd_, TIOCGEXCL, &held) != 0) held = 0;
#endif
        if (locked || held != 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        // Fails with ENOTTY on anything that is not a terminal; the line settings step reports it.
        exclusiveModeSet_ = ::ioctl(fd_, TIOCEXCL) == 0;
        return true;
    }

    Error applyLineSettings() override {
        termios line{};
        if (::tcgetattr(fd_, &line) != 0) return LastError();
        savedSettings_ = line;

        cfmakeraw(&line);
        line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
        line.c_cflag &= ~(CSTOPB | CRTSCTS);
        line.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&line, B9600);
        cfsetospeed(&line, B9600);
        if (::tcsetattr(fd_, TCSANOW, &line) != 0) return LastError();

        // tcsetattr succeeds when the driver took any part of the settings; read back what it kept.
        termios kept{};
        if (::tcgetattr(fd_, &kept) != 0) return LastError();
        const tcflag_t frame = CSIZE | PARENB | CSTOPB | CRTSCTS;
        if (cfgetispeed(&kept) != B9600 || cfgetospeed(&kept) != B9600 ||
            (kept.c_cflag & frame) != (line.c_cflag & frame) ||
            (kept.c_iflag & (IXON | IXOFF)) != 0)
            return EINVAL;

        // Pseudo-terminals and some USB adapters have no modem lines to drive.
        int lines = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(fd_, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
            return LastError();
        return kNoError;
    }

    Error emptyQueues() override {
        // Whatever arrived before the open belongs to no request of ours.
        return ::tcflush(fd_, TCIOFLUSH) != 0 ? LastError() : kNoError;
    }

    Error applyTimeouts() override {
        // A read returns as soon as one byte is there and never waits for more: the port is
        // non-blocking and keeps its own time limits. VMIN 0 would make an empty queue read like
        // the end of file that a hung-up line gives, which queued() must tell apart.
        termios line{};
        if (::tcgetattr(fd_, &line) != 0) return LastError();
        line.c_cc[VMIN] = 1;
        line.c_cc[VTIME] = 0;
        if (::tcsetattr(fd_, TCSANOW, &line) != 0) return LastError();
        return kNoError;
    }

    void close() noexcept override {
        if (savedSettings_) {
            // Output still queued would make close() wait for it, up to half a minute on a line
            // that a restored handshake holds up; nobody waits for it once the port is closed.
            ::tcflush(fd_, TCOFLUSH);
            ::tcsetattr(fd_, TCSANOW, &*savedSettings_);
        }
        // Exclusive mode belongs to the device, not to the descriptor: left set, it would keep
        // the next user out after we are gone.
        if (exclusiveModeSet_) ::ioctl(fd_, TIOCNXCL);
        ::close(fd_); // also drops the lock
        fd_ = -1;
        exclusiveModeSet_ = false;
        savedSettings_.reset();
        heldByte_.reset();
    }

    Reopening reopening() const override {
        return Reopening::WhenAppearedAnew;
    }

    std::optional<DeviceIdentity> presentDevice(const std::string& path) override {
        // A stat costs a microsecond and touches no device.
        return NodeAt(path);
    }

    Moved write(const std::uint8_t* bytes, std::size_t size, Clock::time_point) override {
        ssize_t n = 0;
        do {
            n = ::write(fd_, bytes, size);
        } while (n < 0 && errno == EINTR);
        if (n > 0) return {static_cast<std::size_t>(n), kNoError};
        // A full output queue moves nothing.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {0, LastError()};
        return {};
    }

    Moved read(std::uint8_t* bytes, std::size_t size, Clock::time_point) override {
        if (heldByte_ && size > 0) {
            *bytes = *heldByte_;
            heldByte_.reset();
            return {1, kNoError};
        }
        ssize_t n = 0;
        do {
            n = ::read(fd_, bytes, size);
        } while (n < 0 && errno == EINTR);
        if (n > 0) return {static_cast<std::size_t>(n), kNoError};
        // With VMIN 1 an empty queue gives EAGAIN; end of file means the line was hung up.
        if (n == 0) return {0, EIO};
        if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, LastError()};
        return {};
    }

    Queued queued() override {
        pollfd entry{fd_, POLLIN, 0};
        int rc = 0;
        do {
            rc = ::poll(&entry, 1, 0);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) return {0, LastError()};
        if (rc == 0) return {};

        // A hung-up terminal (the other end of a pseudo-terminal closed, a USB adapter unplugged)
        // fails here with EIO.
        int count = 0;
        if (::ioctl(fd_, FIONREAD, &count) != 0) return {0, LastError()};
        if (count > 0) return {static_cast<std::size_t>(count), kNoError};
        if ((entry.revents & (POLLHUP | POLLERR)) == 0) return {};

        // A line that reports a hang-up with nothing counted: let a read say what has become of
        // it, rather than reporting an empty queue at every call from now on. A byte it finds
        // after all is held for the read that follows.
        std::uint8_t byte = 0;
        const ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) {
            heldByte_ = byte;
            return {1, kNoError};
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return {};
        return {0, n == 0 ? EIO : LastError()};
    }

    // Returns at once on a hang-up or error, which the next read or write then reports.
    Error waitForOutput(Clock::time_point deadline) override {
        return waitReady(POLLOUT, deadline);
    }
    Error waitForInput(Clock::time_point deadline) override {
        return waitReady(POLLIN, deadline);
    }

    std::string describe(Error error) const override {
        return "error " + std::to_string(error) + ": " +
               std::generic_category().message(static_cast<int>(error));
    }

    // The errors of a device that is no longer there: an unplugged adapter, a hung-up line.
    bool meansDeviceGone(Error error) const override {
        return error == EIO || error == ENXIO || error == ENODEV;
    }

private:
    Error waitReady(short events, Clock::time_point deadline) const {
        pollfd entry{fd_, events, 0};
        const int rc = ::poll(&entry, 1, static_cast<int>(MillisecondsUntil(deadline)));
        return rc < 0 && errno != EINTR ? LastError() : kNoError;
    }

    int fd_ = -1;
    bool exclusiveModeSet_ = false;
    std::optional<termios> savedSettings_;
    std::optional<std::uint8_t> heldByte_;
};

} // namespace

PosixSerialPort::PosixSerialPort() : SerialLinePort(std::make_unique<PosixSerialLine>()) {}

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<PosixSerialPort>();
}
