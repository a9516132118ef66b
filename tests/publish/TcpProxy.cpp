#include "tests/publish/TcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace publish_test {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Moves what `from` has to `to`; false when either end is gone.
bool Pass(int from, int to) {
    char buffer[16384];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

} // namespace

TcpProxy::TcpProxy(std::uint16_t serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("the proxy cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy() {
    stopping_ = true;
    wake();
    thread_.join();
    closeAll();
    ::close(listener_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void TcpProxy::holdReplies(bool hold) {
    hold_ = hold;
    wake();
}

void TcpProxy::cut() {
    cutRequested_ = true;
    wake();
    // Returns once the proxy thread has done it.
    while (cutRequested_)
        std::this_thread::yield();
}

void TcpProxy::wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds_[1], &byte, 1);
}

void TcpProxy::closeAll() {
    for (const Pair& pair : pairs_) {
        ::close(pair.client);
        ::close(pair.server);
    }
    pairs_.clear();
}

void TcpProxy::run() {
    while (!stopping_) {
        if (cutRequested_) {
            closeAll();
            cutRequested_ = false;
        }
        std::vector<pollfd> fds = {{wakeFds_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        const bool hold = hold_;
        for (const Pair& pair : pairs_) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, static_cast<short>(hold ? 0 : POLLIN), 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        if (fds[0].revents != 0) {
            char drained[64];
            while (::read(wakeFds_[0], drained, sizeof drained) > 0) {
            }
        }
        std::vector<Pair> alive;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            const Pair pair = pairs_[i];
            const pollfd& client = fds[2 + 2 * i];
            const pollfd& server = fds[3 + 2 * i];
            bool open = true;
            if (client.revents & (POLLIN | POLLHUP | POLLERR))
                open = Pass(pair.client, pair.server);
            if (open && (server.revents & (POLLIN | POLLHUP | POLLERR)))
                open = Pass(pair.server, pair.client);
            if (open) {
                alive.push_back(pair);
            } else {
                ::close(pair.client);
                ::close(pair.server);
            }
        }
        pairs_ = std::move(alive);
        // Only after the pairs polled above are done with: a new pair has no entry in `fds`.
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = Loopback(serverPort_);
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                pairs_.push_back({client, server});
            } else {
                if (client >= 0) ::close(client);
                if (server >= 0) ::close(server);
            }
        }
    }
}

} // namespace publish_test
