#include "acquisition/gateway/TcpStreamSystem.h"

#include <winsock2.h> // first: the other two build on it

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <system_error>

// The Winsock calls under TcpStream.

namespace tcp_system {
namespace {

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

Transfer Judged(int n) {
    if (n > 0) return {Outcome::Moved, static_cast<std::size_t>(n), 0};
    if (n == 0) return {Outcome::PeerClosed, 0, 0};
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return {Outcome::WouldBlock, 0, 0};
    return {MeansClosed(error) ? Outcome::Broken : Outcome::Failed, 0, error};
}

} // namespace

struct Socket {
    SOCKET handle = INVALID_SOCKET;
    ~Socket() {
        if (handle != INVALID_SOCKET) closesocket(handle);
    }
};

void SocketCloser::operator()(Socket* socket) const {
    delete socket;
}

std::vector<Address> LookUp(const std::string& host, std::uint16_t port) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error(Reason(rc));
    std::vector<Address> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char number[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), number,
                    sizeof number, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry->ai_addr);
        addresses.push_back({{bytes, bytes + entry->ai_addrlen}, number, service});
    }
    freeaddrinfo(found);
    return addresses;
}

OwnedSocket StartConnect(const std::vector<std::uint8_t>& address, int& error) {
    StartWinsock();
    const auto* target = reinterpret_cast<const sockaddr*>(address.data());
    OwnedSocket socket(new Socket);
    socket->handle = ::socket(target->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket->handle == INVALID_SOCKET) {
        error = WSAGetLastError();
        return nullptr;
    }
    u_long nonBlocking = 1;
    ioctlsocket(socket->handle, FIONBIO, &nonBlocking);
    const BOOL yes = TRUE;
    setsockopt(socket->handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
               sizeof yes);
    // Windows takes the idle time and the interval; the number of probes is its own.
    tcp_keepalive keepAlive{
        1, static_cast<ULONG>(std::chrono::milliseconds(kKeepAliveIdle).count()),
        static_cast<ULONG>(std::chrono::milliseconds(kKeepAliveInterval).count())};
    DWORD returned = 0;
    WSAIoctl(socket->handle, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0,
             &returned, nullptr, nullptr);
    if (::connect(socket->handle, target, static_cast<int>(address.size())) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        error = WSAGetLastError();
        return nullptr;
    }
    return socket;
}

std::optional<int> ConnectOutcome(Socket& socket, std::chrono::milliseconds wait) {
    WSAPOLLFD entry{socket.handle, POLLWRNORM, 0};
    if (WSAPoll(&entry, 1, static_cast<INT>(wait.count())) <= 0) return std::nullopt;
    int error = 0;
    int length = sizeof error;
    if (getsockopt(socket.handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
        0)
        return WSAGetLastError();
    // A refused connect may leave SO_ERROR empty and say so only through the poll.
    if (error == 0 && (entry.revents & (POLLERR | POLLHUP)) != 0) return WSAECONNREFUSED;
    return error;
}

Transfer Receive(Socket& socket, std::uint8_t* into, std::size_t size) {
    return Judged(recv(socket.handle, reinterpret_cast<char*>(into), static_cast<int>(size), 0));
}

Transfer Send(Socket& socket, const std::uint8_t* from, std::size_t size) {
    return Judged(
        send(socket.handle, reinterpret_cast<const char*>(from), static_cast<int>(size), 0));
}

std::string Reason(int error) {
    return std::system_category().message(error);
}

} // namespace tcp_system
