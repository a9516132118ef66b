#include "acquisition/gateway/TcpStream.h"

#include <future>
#include <stdexcept>
#include <thread>

// What both platforms share: the name lookup within a time limit, and the stream's state.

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
        throw std::runtime_error("找不到主机 " + host + "（查询超时）");
    std::vector<Endpoint> endpoints = answer.get();
    if (endpoints.empty()) throw std::runtime_error("找不到主机 " + host);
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
