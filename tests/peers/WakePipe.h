#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace peers {

// Wakes a peer's thread out of poll() at once, so that stopping a peer or handing it work never
// waits for a timeout to run out.
class WakePipe {
public:
    WakePipe() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    ~WakePipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // The end to poll for POLLIN.
    int readEnd() const { return fds_[0]; }

    void wake() {
        const char byte = 1;
        // A full pipe already wakes the reader, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fds_[1], &byte, 1);
    }

    void drain() {
        char buffer[64];
        while (::read(fds_[0], buffer, sizeof buffer) > 0) {
        }
    }

private:
    int fds_[2] = {-1, -1};
};

} // namespace peers
