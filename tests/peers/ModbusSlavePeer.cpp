#include "tests/peers/ModbusSlavePeer.h"

#include <modbus.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace peers {

namespace {

// How long libmodbus waits for the rest of a request once its first byte is in. A request from the
// port under test arrives in one piece; the limit only bounds how long a torn request can hold up
// stopping the peer.
constexpr int ByteTimeoutMicroseconds = 200'000;

} // namespace

ModbusSlavePeer::ModbusSlavePeer() {
    // libmodbus's RTU back end would open and configure a device itself, but the end the peer owns
    // is the pty master, which has no path; it is handed over as the context's descriptor instead,
    // and the context is never connected or closed. The line parameters are therefore unused.
    context_ = modbus_new_rtu(terminal_.slavePath().c_str(), 9600, 'N', 8, 1);
    if (context_ == nullptr)
        throw std::runtime_error(std::string("modbus_new_rtu: ") + modbus_strerror(errno));
    modbus_set_slave(context_, SensorRegisters::kSlaveId);
    modbus_set_socket(context_, terminal_.master());
    modbus_set_byte_timeout(context_, 0, ByteTimeoutMicroseconds);
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

ModbusSlavePeer::~ModbusSlavePeer() {
    thread_.request_stop();
    wake_.wake();
    thread_.join();
    modbus_free(context_); // does not close the descriptor: PseudoTerminal owns it
}

void ModbusSlavePeer::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::array<pollfd, 2> fds{{{wake_.readEnd(), POLLIN, 0}, {terminal_.master(), POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        wake_.drain();
        if (stop.stop_requested()) return;
        if ((fds[1].revents & POLLIN) != 0) serveOneRequest();
    }
}

void ModbusSlavePeer::serveOneRequest() {
    std::array<std::uint8_t, MODBUS_RTU_MAX_ADU_LENGTH> request{};
    // A torn or corrupt request, or one for another slave, gives no positive length and no answer,
    // as on a real bus; libmodbus has then consumed its bytes.
    const int length = modbus_receive(context_, request.data());
    if (length <= 0) return;
    registers_.reply(context_, request.data(), length);
}

} // namespace peers
