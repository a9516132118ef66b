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
    if (context_ == nullptr)
        throw std::runtime_error(std::string("modbus_new_tcp: ") + modbus_strerror(errno));
    modbus_set_slave(context_, SensorRegisters::kSlaveId);
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

ModbusTcpPeer::~ModbusTcpPeer() {
    thread_.request_stop();
    wake_.wake();
    thread_.join();
    modbus_free(context_);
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
        registers_.reply(context_, request.data(), length);
    }
}

} // namespace peers
