#pragma once

#include "tests/peers/TcpListener.h"
#include "tests/peers/WakePipe.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace publish_test {

// Sits between a client and a server on 127.0.0.1 and passes bytes both ways, until told to keep
// the server's replies back (the client then waits for acknowledgements that never come) or to
// cut every connection at once, as a network that fails would.
class TcpProxy {
public:
    explicit TcpProxy(std::uint16_t serverPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // While held, what the server sends stays unread, and is lost with a cut.
    void holdReplies(bool hold);
    // Closes every connection made so far; new ones are passed on as before.
    void cut();
    // While down, every connection is cut and every new one closed at once, as an outage.
    void down(bool isDown);

private:
    struct Pair {
        int client;
        int server;
    };
    void run();
    void closeAll();

    std::uint16_t serverPort_;
    peers::TcpListener listener_{0, 8};
    peers::WakePipe wake_;
    std::atomic<bool> hold_{false};
    std::atomic<bool> cutRequested_{false};
    std::atomic<bool> down_{false};
    std::atomic<bool> stopping_{false};
    std::vector<Pair> pairs_; // the proxy thread's alone
    std::thread thread_;
};

} // namespace publish_test
