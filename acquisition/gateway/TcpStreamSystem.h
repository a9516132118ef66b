#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The system calls under TcpStream, one file per platform (TcpStreamPosix.cpp,
// TcpStreamWin32.cpp). What the calls mean for the stream (time limits, retries, the texts
// the operator reads) is TcpStream's own, in TcpStream.cpp.
namespace tcp_system {

// A gateway that died without a word is noticed within about half a minute.
inline constexpr std::chrono::seconds kKeepAliveIdle{10};
inline constexpr std::chrono::seconds kKeepAliveInterval{5};
inline constexpr int kKeepAliveProbes = 3; // where the system lets it be set

// The system's socket, closed by each platform's own means.
struct Socket;
struct SocketCloser {
    void operator()(Socket* socket) const;
};
using OwnedSocket = std::unique_ptr<Socket, SocketCloser>;

// An address found for a name: the sockaddr as the system gave it, and its numbers as text
// ("127.0.0.1" or "::1", "502").
struct Address {
    std::vector<std::uint8_t> bytes;
    std::string host;
    std::string port;
};

// Every address of `host` at `port`; a std::runtime_error with the resolver's reason when
// there is none.
std::vector<Address> LookUp(const std::string& host, std::uint16_t port);

// A non-blocking socket with low delay and keepalive, its connect to `address` (a sockaddr) begun.
// Null, with the system's error in `error`, when that failed at once.
OwnedSocket StartConnect(const std::vector<std::uint8_t>& address, int& error);

// How a begun connect ended, waiting up to `wait` for it: nothing while it is on its way, 0 when
// it succeeded, the system's error when it failed.
std::optional<int> ConnectOutcome(Socket& socket, std::chrono::milliseconds wait);

enum class Outcome {
    Moved,      // `count` bytes went through
    WouldBlock, // nothing to read, or no room to write, now
    PeerClosed, // the peer ended the connection in order
    Broken,     // reset, aborted or found dead: `error` says how
    Failed,     // any other failure: `error`
};
struct Transfer {
    Outcome outcome = Outcome::Failed;
    std::size_t count = 0;
    int error = 0;
};

// One read or write without waiting; an interrupted call is tried again.
Transfer Receive(Socket& socket, std::uint8_t* into, std::size_t size);
Transfer Send(Socket& socket, const std::uint8_t* from, std::size_t size);

// The system's words for one of its errors.
std::string Reason(int error);

} // namespace tcp_system
