#include "acquisition/gateway/TcpStream.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <stdexcept>
#include <system_error>

namespace {

// A gateway that died without a word is noticed within about half a minute.
constexpr ULONG kKeepAliveIdleMs = 10'000;
constexpr ULONG kKeepAliveIntervalMs = 5'000;

std::string Reason(int error) {
    return std::system_category().message(error);
}

[[noreturn]] void Fail(int error) {
    throw std::runtime_error(Reason(error));
}

bool MeansClosed(int error) {
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAETIMEDOUT ||
           error == WSAENOTCONN || error == WSAEHOSTUNREACH || error == WSAENETUNREACH ||
           error == WSAENETRESET || error == WSAESHUTDOWN;
}

// Winsock wants starting once per process before its first use.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("Winsock could not be started");
}

std::string Shown(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        std::string shown = "[";
        shown.append(host).append("]:").append(std::to_string(ntohs(v6->sin6_port)));
        return shown;
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    std::string shown = host;
    shown.append(":").append(std::to_string(ntohs(v4->sin_port)));
    return shown;
}

} // namespace

std::vector<TcpStream::Endpoint> TcpStream::LookUp(const std::string& host, std::uint16_t port) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error("找不到主机 " + host + "（" + Reason(rc) + "）");
    std::vector<TcpStream::Endpoint> endpoints;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry->ai_addr);
        endpoints.push_back({{bytes, bytes + entry->ai_addrlen}, Shown(entry->ai_addr)});
    }
    freeaddrinfo(found);
    return endpoints;
}

struct TcpStream::Socket {
    SOCKET handle = INVALID_SOCKET;
    ~Socket() {
        if (handle != INVALID_SOCKET) closesocket(handle);
    }
};

void TcpStream::SocketCloser::operator()(Socket* socket) const {
    delete socket;
}

bool TcpStream::beginConnect(const Endpoint& endpoint) {
    close();
    StartWinsock();
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
    std::unique_ptr<Socket, SocketCloser> socket(new Socket);
    socket->handle = ::socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket->handle == INVALID_SOCKET) return false;
    u_long nonBlocking = 1;
    ioctlsocket(socket->handle, FIONBIO, &nonBlocking);
    const BOOL yes = TRUE;
    setsockopt(socket->handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
               sizeof yes);
    tcp_keepalive keepAlive{1, kKeepAliveIdleMs, kKeepAliveIntervalMs};
    DWORD returned = 0;
    WSAIoctl(socket->handle, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0,
             &returned, nullptr, nullptr);
    if (::connect(socket->handle, address, static_cast<int>(endpoint.address.size())) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    socket_ = std::move(socket);
    connecting_ = true;
    return true;
}

bool TcpStream::connected() {
    if (!socket_) return false;
    if (!connecting_) return true;
    WSAPOLLFD entry{socket_->handle, POLLWRNORM, 0};
    if (WSAPoll(&entry, 1, 0) <= 0) return false;
    int error = 0;
    int length = sizeof error;
    if (getsockopt(socket_->handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                   &length) != 0 ||
        error != 0 || (entry.revents & (POLLERR | POLLHUP)) != 0) {
        close();
        return false;
    }
    connecting_ = false;
    return true;
}

void TcpStream::connect(const Endpoint& endpoint, Clock::time_point deadline) {
    if (!beginConnect(endpoint)) Fail(WSAGetLastError());
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            close();
            throw std::runtime_error(endpoint.shown + "：连接超时");
        }
        WSAPOLLFD entry{socket_->handle, POLLWRNORM, 0};
        if (WSAPoll(&entry, 1, static_cast<INT>(left)) <= 0) continue;
        int error = 0;
        int length = sizeof error;
        getsockopt(socket_->handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        if (error != 0 || (entry.revents & (POLLERR | POLLHUP)) != 0) {
            close();
            throw std::runtime_error(endpoint.shown + "：" + Reason(error != 0 ? error : WSAECONNREFUSED));
        }
        connecting_ = false;
        return;
    }
}

TcpStream::Bytes TcpStream::readAvailable() {
    Bytes bytes;
    if (!isOpen()) return bytes;
    if (!closedReason_.empty()) throw Closed(closedReason_);
    char chunk[4096];
    for (;;) {
        const int n = recv(socket_->handle, chunk, sizeof chunk, 0);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            continue;
        }
        const int error = n == 0 ? 0 : WSAGetLastError();
        if (error == WSAEWOULDBLOCK) return bytes;
        if (error != 0 && !MeansClosed(error)) Fail(error);
        // What came before the end is handed over first; the end is reported next time.
        closedReason_ = error == 0 ? "the gateway closed the connection" : Reason(error);
        if (bytes.empty()) throw Closed(closedReason_);
        return bytes;
    }
}

bool TcpStream::write(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(socket_->handle, reinterpret_cast<const char*>(bytes.data() + sent),
                           static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) return false;
        if (MeansClosed(error)) throw Closed(Reason(error));
        Fail(error);
    }
    return true;
}
