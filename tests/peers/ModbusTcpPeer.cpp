#include "tests/peers/ModbusTcpPeer.h"

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace peers {

ModbusTcpPeer::ModbusTcpPeer(std::uint16_t port) : listener_(port) {
    // The context only frames replies; the connections are the listener's.
    context_ = modbus_new_tcp("127.0.0.1", listener_.port());
    registers_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0x0200, 2, 0, 0);
    if (context_ == nullptr || registers_ == nullptr)
        throw std::runtime_error(std::string("libmodbus: ") + modbus_strerror(errno));
    modbus_set_slave(context_, 1);
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

ModbusTcpPeer::~ModbusTcpPeer() {
    thread_.request_stop();
    wake_.wake();
    thread_.join();
    modbus_mapping_free(registers_);
    modbus_free(context_);
}

void ModbusTcpPeer::setRegisters(std::uint16_t first, std::uint16_t second) {
    std::lock_guard lock(mutex_);
    registers_->tab_registers[0] = first;
    registers_->tab_registers[1] = second;
}

std::size_t ModbusTcpPeer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ModbusTcpPeer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return requestsChanged_.wait_for(lock, limit, [&] { return requests_ >= count; });
}

void ModbusTcpPeer::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::array<pollfd, 2> fds{{{wake_.readEnd(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        wake_.drain();
        if (stop.stop_requested()) return;
        if ((fds[1].revents & POLLIN) == 0) continue;
        const int connection = listener_.accept(0);
        if (connection < 0) continue;
        serve(connection, stop);
        ::close(connection);
    }
}

void ModbusTcpPeer::serve(int connection, const std::stop_token& stop) {
    modbus_set_socket(context_, connection);
    while (!stop.stop_requested()) {
        std::array<pollfd, 2> fds{{{wake_.readEnd(), POLLIN, 0}, {connection, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        wake_.drain();
        if (stop.stop_requested() || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        std::array<std::uint8_t, MODBUS_TCP_MAX_ADU_LENGTH> request{};
        const int length = modbus_receive(context_, request.data());
        if (length < 0) return; // the client went away
        if (length == 0) continue;
        std::lock_guard lock(mutex_);
        modbus_reply(context_, request.data(), length, registers_);
        ++requests_;
        requestsChanged_.notify_all();
    }
}

} // namespace peers
