#include "tests/publish/TcpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace publish_test {
namespace {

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
    thread_ = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy() {
    stopping_ = true;
    wake_.wake();
    thread_.join();
    closeAll();
}

void TcpProxy::holdReplies(bool hold) {
    hold_ = hold;
    wake_.wake();
}

void TcpProxy::cut() {
    cutRequested_ = true;
    wake_.wake();
    // Returns once the proxy thread has done it.
    while (cutRequested_)
        std::this_thread::yield();
}

void TcpProxy::down(bool isDown) {
    down_ = isDown;
    if (isDown) cut();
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
        std::vector<pollfd> fds = {{wake_.readEnd(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
        const bool hold = hold_;
        for (const Pair& pair : pairs_) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, static_cast<short>(hold ? 0 : POLLIN), 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        wake_.drain();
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
            const int client = listener_.accept(0);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = peers::LoopbackAddress(serverPort_);
            if (down_ && client >= 0) {
                ::close(client);
                if (server >= 0) ::close(server);
            } else if (client >= 0 && server >= 0 &&
                       ::connect(server, reinterpret_cast<const sockaddr*>(&target),
                                 sizeof target) == 0) {
                pairs_.push_back({client, server});
            } else {
                if (client >= 0) ::close(client);
                if (server >= 0) ::close(server);
            }
        }
    }
}

} // namespace publish_test
