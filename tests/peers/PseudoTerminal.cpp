#include "tests/peers/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>

namespace peers {

namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    std::array<char, 128> name{};
    if (openpty(&master_, &slave_, name.data(), &raw, nullptr) != 0) throwErrno("openpty");
    slavePath_ = name.data();
    // Neither end may leak into a child process, and the peer's thread must never block on the
    // master: it multiplexes the master with its stop pipe.
    for (int fd : {master_, slave_}) {
        if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) throwErrno("fcntl(FD_CLOEXEC)");
    }
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(master_);
        ::close(slave_);
        throw std::system_error(err, std::generic_category(), "fcntl(O_NONBLOCK)");
    }
}

PseudoTerminal::~PseudoTerminal() {
    closeMaster();
    ::close(slave_);
}

void PseudoTerminal::closeMaster() {
    if (master_ < 0) return;
    ::close(master_);
    master_ = -1;
}

std::size_t PseudoTerminal::queuedAtSlave() const {
    int count = 0;
    if (ioctl(slave_, FIONREAD, &count) != 0) return 0;
    return static_cast<std::size_t>(count);
}

bool PseudoTerminal::waitUntilSlaveQueued(std::size_t count,
                                          std::chrono::milliseconds limit) const {
    // Bytes written to the master reach the slave's queue later, from a kernel work queue:
    // nothing signals their arrival, so look again every millisecond.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (queuedAtSlave() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

termios PseudoTerminal::slaveSettings() const {
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0) throwErrno("tcgetattr");
    return settings;
}

bool PseudoTerminal::slaveExclusive() const {
    int exclusive = 0;
    if (ioctl(slave_, TIOCGEXCL, &exclusive) != 0) throwErrno("ioctl(TIOCGEXCL)");
    return exclusive != 0;
}

} // namespace peers
