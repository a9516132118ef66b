#pragma once

#include "acquisition/gateway/TcpStreamSystem.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// One TCP connection to a gateway, never blocking longer than it is told. Failures are
// std::runtime_error whose what() is the system's reason ("Connection refused", ...); a
// connection that the peer closed or reset, or that keepalive found dead, is a
// TcpStream::Closed. The system calls under it are TcpStreamSystem.h's, one file per platform.
class TcpStream {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Clock = std::chrono::steady_clock;

    // An address found by name resolution, kept so that reconnects go to it again.
    struct Endpoint {
        std::vector<std::uint8_t> address; // a sockaddr, as the system gave it
        std::string shown;                 // "127.0.0.1:502", "[::1]:502"
    };

    class Closed : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The addresses of `host` (a name or a numeric address) at `port`, by `deadline`. A
    // name that the resolver does not answer in time is a failure like an unknown one.
    static std::vector<Endpoint> Resolve(const std::string& host, std::uint16_t port,
                                         Clock::time_point deadline);

    TcpStream();
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Connects, waiting until `deadline` at most. Low delay (no Nagle) and keepalive on.
    void connect(const Endpoint& endpoint, Clock::time_point deadline);
    // Begins a connect without waiting; connected() then tells when it has succeeded.
    // False when the attempt failed at once.
    bool beginConnect(const Endpoint& endpoint);
    // Whether a begun connect has completed; false while it is on its way. A failed
    // attempt closes the stream (isOpen() false).
    bool connected();
    bool isOpen() const;
    bool isConnecting() const { return socket_ && connecting_; }
    void close();

    // What has arrived, up to `limit` bytes; empty when nothing has. Reads no further than
    // `limit`, so that a peer sending without end cannot hold the caller.
    Bytes readAvailable(std::size_t limit);
    // Hands `bytes` to the system without waiting; false when it took fewer.
    bool write(const Bytes& bytes);

private:
    // Begins a connect; 0, or the system's error when it failed at once.
    int startConnect(const Endpoint& endpoint);

    tcp_system::OwnedSocket socket_;
    bool connecting_ = false;
    std::string closedReason_; // the peer's end, met after bytes that came before it
};
