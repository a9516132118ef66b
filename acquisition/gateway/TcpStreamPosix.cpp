#include "acquisition/gateway/TcpStreamSystem.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

// The POSIX calls under TcpStream.

namespace tcp_system {
namespace {

bool MeansClosed(int error) {
    return error == ECONNRESET || error == EPIPE || error == ETIMEDOUT || error == ENOTCONN ||
           error == EHOSTUNREACH || error == ENETUNREACH || error == ECONNABORTED;
}

void SetOption(int fd, int level, int option, int value) {
    ::setsockopt(fd, level, option, &value, sizeof value);
}

Transfer Judged(ssize_t n) {
    if (n > 0) return {Outcome::Moved, static_cast<std::size_t>(n), 0};
    if (n == 0) return {Outcome::PeerClosed, 0, 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Outcome::WouldBlock, 0, 0};
    return {MeansClosed(errno) ? Outcome::Broken : Outcome::Failed, 0, errno};
}

} // namespace

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

void SocketCloser::operator()(Socket* socket) const {
    delete socket;
}

std::vector<Address> LookUp(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error(::gai_strerror(rc));
    std::vector<Address> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char number[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        ::getnameinfo(entry->ai_addr, entry->ai_addrlen, number, sizeof number, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry->ai_addr);
        addresses.push_back({{bytes, bytes + entry->ai_addrlen}, number, service});
    }
    ::freeaddrinfo(found);
    return addresses;
}

OwnedSocket StartConnect(const std::vector<std::uint8_t>& address, int& error) {
    const auto* target = reinterpret_cast<const sockaddr*>(address.data());
    OwnedSocket socket(new Socket);
    socket->fd = ::socket(target->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket->fd < 0) {
        error = errno;
        return nullptr;
    }
    SetOption(socket->fd, IPPROTO_TCP, TCP_NODELAY, 1);
    SetOption(socket->fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    SetOption(socket->fd, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(kKeepAliveIdle.count()));
    SetOption(socket->fd, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(kKeepAliveInterval.count()));
    SetOption(socket->fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
    if (::connect(socket->fd, target, static_cast<socklen_t>(address.size())) != 0 &&
        errno != EINPROGRESS) {
        error = errno;
        return nullptr;
    }
    return socket;
}

std::optional<int> ConnectOutcome(Socket& socket, std::chrono::milliseconds wait) {
    pollfd entry{socket.fd, POLLOUT, 0};
    const int rc = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (rc == 0 || (rc < 0 && errno == EINTR)) return std::nullopt;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

Transfer Receive(Socket& socket, std::uint8_t* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(socket.fd, into, size, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        return Judged(n);
    }
}

Transfer Send(Socket& socket, const std::uint8_t* from, std::size_t size) {
    for (;;) {
        const ssize_t n = ::send(socket.fd, from, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return Judged(n);
    }
}

std::string Reason(int error) {
    return std::generic_category().message(error);
}

} // namespace tcp_system
