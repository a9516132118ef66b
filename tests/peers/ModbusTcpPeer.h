#pragma once

#include "tests/peers/SensorRegisters.h"
#include "tests/peers/TcpListener.h"
#include "tests/peers/WakePipe.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

struct _modbus;

namespace peers {

// A real Modbus TCP gateway with the sensor behind it (libmodbus's TCP server) on 127.0.0.1:
// unit 1, holding registers 0x0200 and 0x0201, which the test sets. It serves one connection
// at a time, and takes the next one when that one ends. Destroying it closes everything, as a
// gateway that is switched off.
class ModbusTcpPeer {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // On a free port, or on `port` (a gateway restarted where it was).
    explicit ModbusTcpPeer(std::uint16_t port = 0);
    ~ModbusTcpPeer();
    ModbusTcpPeer(const ModbusTcpPeer&) = delete;
    ModbusTcpPeer& operator=(const ModbusTcpPeer&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    void setRegisters(std::uint16_t first, std::uint16_t second) { registers_.set(first, second); }
    std::size_t requestCount() const { return registers_.requestCount(); }
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = kDefaultWait) const {
        return registers_.waitForRequests(count, limit);
    }

private:
    void run(const std::stop_token& stop);
    void serve(int connection, const std::stop_token& stop);

    TcpListener listener_;
    WakePipe wake_;
    SensorRegisters registers_;
    _modbus* context_ = nullptr;
    std::jthread thread_;
};

} // namespace peers
