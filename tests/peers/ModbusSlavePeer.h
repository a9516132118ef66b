#pragma once

#include "tests/peers/PseudoTerminal.h"
#include "tests/peers/SensorRegisters.h"
#include "tests/peers/WakePipe.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

struct _modbus;

namespace peers {

// A real Modbus RTU slave (libmodbus) on the far end of a pseudo-terminal: slave id 1, holding
// registers 0x0200 and 0x0201, which the test sets. Any other request gets libmodbus's own answer:
// an exception reply, or silence for another slave id (libmodbus then takes the next frame for that
// slave's answer and ignores it, as on a shared bus).
//
//     peers::ModbusSlavePeer sensor;
//     sensor.setRegisters(0x0217, 0x0000);
//     port.SetDeviceName(sensor.devicePath());
//     port.OpenPort();
//     port.SendBytes(request);               // 01 03 02 00 00 02 C5 B3
//     ...                                    // the port then reads 01 03 04 02 17 00 00 4B 8F
//     EXPECT_EQ(sensor.requestCount(), 1u);
//
// The slave runs on a background thread from the constructor to the destructor; it answers as soon
// as the constructor returns, no start-up wait is needed.
class ModbusSlavePeer {
public:
    static constexpr std::chrono::milliseconds DefaultWait{5000};

    ModbusSlavePeer(); // throws std::system_error or std::runtime_error
    ~ModbusSlavePeer();
    ModbusSlavePeer(const ModbusSlavePeer&) = delete;
    ModbusSlavePeer& operator=(const ModbusSlavePeer&) = delete;

    // The device the port under test opens, e.g. /dev/pts/3.
    const std::string& devicePath() const { return terminal_.slavePath(); }

    // The values of registers 0x0200 and 0x0201 in every later reply. Safe from any thread.
    void setRegisters(std::uint16_t first, std::uint16_t second) { registers_.set(first, second); }

    // Well-formed requests addressed to this slave, answered or not.
    std::size_t requestCount() const { return registers_.requestCount(); }
    // True once at least `count` requests have come in; false when the wait ran out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = DefaultWait) const {
        return registers_.waitForRequests(count, limit);
    }
    // True once at least `count` bytes of replies wait in the port's input queue. A reply is
    // written before requestCount() moves on, but reaches the port a little later.
    bool waitUntilQueued(std::size_t count, std::chrono::milliseconds limit = DefaultWait) const {
        return terminal_.waitUntilSlaveQueued(count, limit);
    }

private:
    void run(const std::stop_token& stop);
    void serveOneRequest();

    PseudoTerminal terminal_;
    WakePipe wake_;
    SensorRegisters registers_;
    _modbus* context_ = nullptr;
    std::jthread thread_;
};

} // namespace peers
