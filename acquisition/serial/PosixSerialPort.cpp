#include "acquisition/serial/PosixSerialPort.h"

#include "acquisition/serial/PortMessages.h"
#include "acquisition/serial/PortName.h"
#include "acquisition/serial/SystemSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// How long a read or write may go without progress, counted from the start of the call.
constexpr std::chrono::milliseconds kTransferLimit{500};

// The errors of a device that is no longer there: an unplugged adapter, a hung-up line.
bool MeansDeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

[[noreturn]] void throwTransferFailure(const char* text, int error) {
    const std::string message = std::string(text) + " (error " + std::to_string(error) + ": " +
                                std::generic_category().message(error) + ")";
    if (MeansDeviceGone(error)) throw PortGone(message);
    throw std::runtime_error(message);
}

// The device node a path leads to now, following links; nullopt when there is none.
std::optional<PosixSerialPort::NodeIdentity> NodeAt(const std::string& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return std::nullopt;
    return PosixSerialPort::NodeIdentity{node.st_dev, node.st_ino, node.st_rdev,
                                         node.st_ctim.tv_sec, node.st_ctim.tv_nsec};
}

int openRetrying(const std::string& path) {
    int fd = -1;
    do {
        // Non-blocking, or the open of a modem line could wait for a carrier that never comes.
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Waits until the descriptor is ready for `events` or the call's time is up; returns at once on a
// hang-up or error, which the next read or write then reports.
int waitReady(int fd, short events, Clock::time_point callStart) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(callStart + kTransferLimit - Clock::now());
    // One millisecond past the limit, so that the caller's next no-progress check sees it passed.
    pollfd entry{fd, events, 0};
    const int rc = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count() + 1, 0)));
    return rc < 0 && errno != EINTR ? errno : 0;
}

} // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<PosixSerialPort>();
}

PosixSerialPort::~PosixSerialPort() {
    if (IsPortOpen()) release();
}

void PosixSerialPort::SetDeviceName(const std::string& name) {
    if (!IsPortOpen()) deviceName_ = name;
}

void PosixSerialPort::OpenPort() {
    if (IsPortOpen()) throw std::runtime_error(kAlreadyOpenedText);

    const std::string path = DevicePathForPortName(deviceName_);
    const int fd = openRetrying(path);
    if (fd < 0) throw std::runtime_error(kCannotOpenText + deviceName_);
    openedNode_ = NodeAt(path);
    acquireExclusiveUse(fd);

    // From here on the device is open, also when a later step fails: the caller decides whether to
    // close it. Until every step has succeeded nothing is read from it or written to it.
    fd_ = fd;
    applyLineSettings();
    emptyQueues();
    applyReadTimeouts();
    ready_ = true;
}

void PosixSerialPort::acquireExclusiveUse(int fd) {
    // TIOCEXCL keeps other users out, but not root; an advisory lock on the device's inode also
    // catches a second open by root and through any other path (a symlink) to the same device.
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Only a lock held elsewhere keeps us out; a device that takes no locks at all is still usable.
    const bool locked = rc != 0 && errno == EWOULDBLOCK;
    int held = 0;
#ifdef TIOCGEXCL
    // A program that asked for exclusive use without locking is let in by the kernel only because
    // we may be root; it still holds the device.
    if (::ioctl(fd, TIOCGEXCL, &held) != 0) held = 0;
#endif
    if (locked || held != 0) {
        ::close(fd);
        throw std::runtime_error(kCannotOpenText + deviceName_);
    }
    // Fails with ENOTTY on anything that is not a terminal; the line settings step reports that.
    exclusiveModeSet_ = ::ioctl(fd, TIOCEXCL) == 0;
}

void PosixSerialPort::applyLineSettings() {
    termios line{};
    if (::tcgetattr(fd_, &line) != 0) failSetup(kControlBlockText);
    savedSettings_ = line;

    cfmakeraw(&line);
    line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    line.c_cflag &= ~(CSTOPB | CRTSCTS);
    line.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&line, B9600);
    cfsetospeed(&line, B9600);
    if (::tcsetattr(fd_, TCSANOW, &line) != 0) failSetup(kControlBlockText);

    // tcsetattr succeeds when the driver took any part of the settings; read back what it kept.
    termios kept{};
    if (::tcgetattr(fd_, &kept) != 0) failSetup(kControlBlockText);
    const tcflag_t frame = CSIZE | PARENB | CSTOPB | CRTSCTS;
    if (cfgetispeed(&kept) != B9600 || cfgetospeed(&kept) != B9600 ||
        (kept.c_cflag & frame) != (line.c_cflag & frame) || (kept.c_iflag & (IXON | IXOFF)) != 0) {
        errno = EINVAL;
        failSetup(kControlBlockText);
    }

    // Pseudo-terminals and some USB adapters have no modem lines to drive.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd_, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        failSetup(kControlBlockText);
}

void PosixSerialPort::emptyQueues() {
    // Whatever arrived before the open belongs to no request of ours.
    if (::tcflush(fd_, TCIOFLUSH) != 0) failSetup(kIoBuffersText);
}

void PosixSerialPort::applyReadTimeouts() {
    // A read returns as soon as one byte is there and never waits for more: the port is
    // non-blocking and keeps its own time limits. VMIN 0 would make an empty queue read like the
    // end of file that a hung-up line gives, which ReadQueued must tell apart.
    termios line{};
    if (::tcgetattr(fd_, &line) != 0) failSetup(kTimeoutsText);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &line) != 0) failSetup(kTimeoutsText);
}

void PosixSerialPort::failSetup(const char* text) {
    setupError_ = errno != 0 ? errno : EIO;
    throw std::runtime_error(text);
}

void PosixSerialPort::ClosePort() {
    requireOpen();
    // Kept until the node changes: a device that went away is not opened again where it was.
    deadNode_ = openedNode_;
    release();
}

void PosixSerialPort::release() noexcept {
    if (savedSettings_) {
        // Output still queued would make close() wait for it, up to half a minute on a line that a
        // restored handshake holds up; nobody waits for it once the port is closed.
        ::tcflush(fd_, TCOFLUSH);
        ::tcsetattr(fd_, TCSANOW, &*savedSettings_);
    }
    // Exclusive mode belongs to the device, not to the descriptor: left set, it would keep the next
    // user out after we are gone.
    if (exclusiveModeSet_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_); // also drops the lock
    fd_ = -1;
    exclusiveModeSet_ = false;
    savedSettings_.reset();
    ready_ = false;
    setupError_ = 0;
}

void PosixSerialPort::requireOpen() const {
    if (!IsPortOpen()) throw std::runtime_error(kNotOpenedText);
}

void PosixSerialPort::requireReady(const char* transferFailure) const {
    if (!ready_) throwTransferFailure(transferFailure, setupError_);
}

bool PosixSerialPort::SendBytes(const Bytes& bytes) {
    requireOpen();
    if (bytes.empty()) return true;
    requireReady(kWriteFailedText);

    const auto start = Clock::now();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throwTransferFailure(kWriteFailedText, errno);
        // The output queue is full.
        if (Clock::now() - start > kTransferLimit) return false;
        if (const int error = waitReady(fd_, POLLOUT, start); error != 0)
            throwTransferFailure(kWriteFailedText, error);
    }
    return true;
}

SerialPort::Bytes PosixSerialPort::ReadQueued() {
    requireOpen();
    requireReady(kReadFailedText);

    pollfd entry{fd_, POLLIN, 0};
    int rc = 0;
    do {
        rc = ::poll(&entry, 1, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) throwTransferFailure(kReadFailedText, errno);
    if (rc == 0) return {};

    // A hung-up terminal (the other end of a pseudo-terminal closed, a USB adapter unplugged) fails
    // here with EIO.
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) throwTransferFailure(kReadFailedText, errno);
    if (queued > 0) return readCounted(static_cast<std::size_t>(queued));
    if ((entry.revents & (POLLHUP | POLLERR)) == 0) return {};

    // A line that reports a hang-up with nothing counted: let a read say what has become of it,
    // rather than reporting an empty queue at every call from now on.
    std::uint8_t byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return {byte};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return {};
    throwTransferFailure(kReadFailedText, n == 0 ? EIO : errno);
}

SerialPort::Bytes PosixSerialPort::readCounted(std::size_t count) {
    const auto start = Clock::now();
    Bytes bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd_, bytes.data() + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        // With VMIN 1 an empty queue gives EAGAIN; end of file means the line was hung up.
        if (n == 0) throwTransferFailure(kReadFailedText, EIO);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) throwTransferFailure(kReadFailedText, errno);
        // Counted but not yet delivered.
        if (Clock::now() - start > kTransferLimit) break;
        if (const int error = waitReady(fd_, POLLIN, start); error != 0)
            throwTransferFailure(kReadFailedText, error);
    }
    bytes.resize(got);
    return bytes;
}

bool PosixSerialPort::TryReopen() {
    if (IsPortOpen()) return true;
    // A stat costs a microsecond and touches no device: an open happens only when a node has
    // appeared since the device went away, and only once for each such node.
    const std::optional<NodeIdentity> node = NodeAt(DevicePathForPortName(deviceName_));
    if (!node) {
        deadNode_.reset();
        return false;
    }
    if (node == deadNode_ || node == triedNode_) return false;
    triedNode_ = node;
    openedNode_.reset();
    try {
        OpenPort();
    } catch (const std::runtime_error&) {
        // Refused before the device was touched (no permission yet, held exclusively): the
        // same node may be tried again. Opened and then failed: not again.
        if (!openedNode_) triedNode_.reset();
        if (IsPortOpen()) release();
        return false;
    }
    triedNode_.reset();
    deadNode_.reset();
    return true;
}
