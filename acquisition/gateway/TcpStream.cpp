#include "acquisition/gateway/TcpStream.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

// The stream's logic on both platforms; the system calls under it are TcpStreamSystem.h's.

namespace {

using tcp_system::Outcome;

std::string NotFound(const std::string& host) {
    return "找不到主机 " + host;
}

// "127.0.0.1:502"; an IPv6 address in brackets, "[::1]:502", as in a URL.
std::string Shown(const tcp_system::Address& address) {
    if (address.host.find(':') == std::string::npos) return address.host + ":" + address.port;
    return "[" + address.host + "]:" + address.port;
}

std::vector<TcpStream::Endpoint> LookUp(const std::string& host, std::uint16_t port) {
    std::vector<tcp_system::Address> found;
    try {
        found = tcp_system::LookUp(host, port);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(NotFound(host) + "（" + error.what() + "）");
    }
    std::vector<TcpStream::Endpoint> endpoints;
    for (tcp_system::Address& address : found)
        endpoints.push_back({std::move(address.bytes), Shown(address)});
    return endpoints;
}

} // namespace

std::vector<TcpStream::Endpoint> TcpStream::Resolve(const std::string& host, std::uint16_t port,
                                                    Clock::time_point deadline) {
    // The resolver has no time limit of its own: it runs beside, and is left to finish on its
    // own when it does not answer in time.
    auto promise = std::make_shared<std::promise<std::vector<Endpoint>>>();
    std::future<std::vector<Endpoint>> answer = promise->get_future();
    std::thread([promise, host, port] {
        try {
            promise->set_value(LookUp(host, port));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    }).detach();
    if (answer.wait_until(deadline) != std::future_status::ready)
        throw std::runtime_error(NotFound(host) + "（查询超时）");
    std::vector<Endpoint> endpoints = answer.get();
    if (endpoints.empty()) throw std::runtime_error(NotFound(host));
    return endpoints;
}

TcpStream::TcpStream() = default;
TcpStream::~TcpStream() = default;

bool TcpStream::isOpen() const {
    return socket_ && !connecting_;
}

void TcpStream::close() {
    socket_.reset();
    connecting_ = false;
    closedReason_.clear();
}

int TcpStream::startConnect(const Endpoint& endpoint) {
    close();
    int error = 0;
    socket_ = tcp_system::StartConnect(endpoint.address, error);
    connecting_ = socket_ != nullptr;
    return socket_ ? 0 : error;
}

bool TcpStream::beginConnect(const Endpoint& endpoint) {
    return startConnect(endpoint) == 0;
}

bool TcpStream::connected() {
    if (!socket_) return false;
    if (!connecting_) return true;
    const std::optional<int> outcome = tcp_system::ConnectOutcome(*socket_, {});
    if (!outcome) return false;
    if (*outcome != 0) {
        close();
        return false;
    }
    connecting_ = false;
    return true;
}

void TcpStream::connect(const Endpoint& endpoint, Clock::time_point deadline) {
    if (const int error = startConnect(endpoint); error != 0)
        throw std::runtime_error(tcp_system::Reason(error));
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            close();
            throw std::runtime_error(endpoint.shown + "：连接超时");
        }
        const std::optional<int> outcome = tcp_system::ConnectOutcome(*socket_, left);
        if (!outcome) continue;
        if (*outcome != 0) {
            close();
            throw std::runtime_error(endpoint.shown + "：" + tcp_system::Reason(*outcome));
        }
        connecting_ = false;
        return;
    }
}

TcpStream::Bytes TcpStream::readAvailable(std::size_t limit) {
    Bytes bytes;
    if (!isOpen()) return bytes;
    if (!closedReason_.empty()) throw Closed(closedReason_);
    std::uint8_t chunk[4096];
    while (bytes.size() < limit) {
        const tcp_system::Transfer read =
            tcp_system::Receive(*socket_, chunk, std::min(sizeof chunk, limit - bytes.size()));
        switch (read.outcome) {
        case Outcome::Moved:
            bytes.insert(bytes.end(), chunk, chunk + read.count);
            continue;
        case Outcome::WouldBlock:
            return bytes;
        case Outcome::Failed:
            throw std::runtime_error(tcp_system::Reason(read.error));
        case Outcome::PeerClosed:
        case Outcome::Broken:
            break;
        }
        // What came before the end is handed over first; the end is reported next time.
        closedReason_ = read.outcome == Outcome::PeerClosed ? "the gateway closed the connection"
                                                            : tcp_system::Reason(read.error);
        if (bytes.empty()) throw Closed(closedReason_);
        return bytes;
    }
    return bytes;
}

bool TcpStream::write(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const tcp_system::Transfer written =
            tcp_system::Send(*socket_, bytes.data() + sent, bytes.size() - sent);
        switch (written.outcome) {
        case Outcome::Moved:
            sent += written.count;
            continue;
        case Outcome::WouldBlock:
            return false;
        case Outcome::PeerClosed:
        case Outcome::Broken:
            throw Closed(tcp_system::Reason(written.error));
        case Outcome::Failed:
            break;
        }
        throw std::runtime_error(tcp_system::Reason(written.error));
    }
    return true;
}
