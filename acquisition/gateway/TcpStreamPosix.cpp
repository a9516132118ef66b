#include "acquisition/gateway/TcpStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace {

// A gateway that died without a word is noticed within about half a minute.
constexpr int kKeepAliveIdleSeconds = 10;
constexpr int kKeepAliveIntervalSeconds = 5;
constexpr int kKeepAliveProbes = 3;

[[noreturn]] void Fail(int error) {
    throw std::runtime_error(std::generic_category().message(error));
}

bool MeansClosed(int error) {
    return error == ECONNRESET || error == EPIPE || error == ETIMEDOUT || error == ENOTCONN ||
           error == EHOSTUNREACH || error == ENETUNREACH || error == ECONNABORTED;
}

std::string Shown(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
}

void SetOption(int fd, int level, int option, int value) {
    ::setsockopt(fd, level, option, &value, sizeof value);
}

} // namespace

std::vector<TcpStream::Endpoint> TcpStream::LookUp(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error("找不到主机 " + host + "（" + ::gai_strerror(rc) + "）");
    std::vector<TcpStream::Endpoint> endpoints;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry->ai_addr);
        endpoints.push_back({{bytes, bytes + entry->ai_addrlen}, Shown(entry->ai_addr)});
    }
    ::freeaddrinfo(found);
    return endpoints;
}

struct TcpStream::Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

void TcpStream::SocketCloser::operator()(Socket* socket) const {
    delete socket;
}

bool TcpStream::beginConnect(const Endpoint& endpoint) {
    close();
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
    std::unique_ptr<Socket, SocketCloser> socket(new Socket);
    socket->fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket->fd < 0) return false;
    SetOption(socket->fd, IPPROTO_TCP, TCP_NODELAY, 1);
    SetOption(socket->fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    SetOption(socket->fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds);
    SetOption(socket->fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
    SetOption(socket->fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
    const int rc = ::connect(socket->fd, address, static_cast<socklen_t>(endpoint.address.size()));
    if (rc != 0 && errno != EINPROGRESS) return false;
    socket_ = std::move(socket);
    connecting_ = true;
    return true;
}

bool TcpStream::connected() {
    if (!socket_) return false;
    if (!connecting_) return true;
    pollfd entry{socket_->fd, POLLOUT, 0};
    if (::poll(&entry, 1, 0) <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket_->fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        close();
        return false;
    }
    connecting_ = false;
    return true;
}

void TcpStream::connect(const Endpoint& endpoint, Clock::time_point deadline) {
    if (!beginConnect(endpoint)) Fail(errno);
    const int fd = socket_->fd;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            close();
            throw std::runtime_error(endpoint.shown + "：连接超时");
        }
        pollfd entry{fd, POLLOUT, 0};
        const int rc = ::poll(&entry, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            close();
            throw std::runtime_error(endpoint.shown + "：" +
                                     std::generic_category().message(error));
        }
        connecting_ = false;
        return;
    }
}

TcpStream::Bytes TcpStream::readAvailable() {
    Bytes bytes;
    if (!isOpen()) return bytes;
    if (!closedReason_.empty()) throw Closed(closedReason_);
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(socket_->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return bytes;
        if (n < 0 && !MeansClosed(errno)) Fail(errno);
        // What came before the end is handed over first; the end is reported next time.
        closedReason_ =
            n == 0 ? "the gateway closed the connection" : std::generic_category().message(errno);
        if (bytes.empty()) throw Closed(closedReason_);
        return bytes;
    }
}

bool TcpStream::write(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket_->fd, bytes.data() + sent, bytes.size() - sent,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n < 0 && MeansClosed(errno)) throw Closed(std::generic_category().message(errno));
        Fail(errno);
    }
    return true;
}
