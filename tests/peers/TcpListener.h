#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace peers {

// 127.0.0.1 at `port`, to bind or connect to.
sockaddr_in LoopbackAddress(std::uint16_t port);

// A listening TCP socket on 127.0.0.1: on a free port the system picks, or on a given one (to
// stand in for a gateway that comes back where it was).
class TcpListener {
public:
    explicit TcpListener(std::uint16_t port = 0, int backlog = 4); // throws std::system_error
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }
    // The next connection, or -1 when none comes within `timeoutMs`.
    int accept(int timeoutMs) const;

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace peers
