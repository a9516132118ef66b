#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct _modbus;
struct _modbus_mapping_t;

namespace peers {

// What a test sensor answers from, whichever line it sits on: the holding registers 0x0200 and
// 0x0201, and a count of the requests it answered. The peer's thread answers; the test sets the
// values and waits for the count from its own thread.
class SensorRegisters {
public:
    static constexpr int kSlaveId = 1;
    static constexpr int kFirstRegister = 0x0200;

    SensorRegisters(); // throws std::runtime_error
    ~SensorRegisters();
    SensorRegisters(const SensorRegisters&) = delete;
    SensorRegisters& operator=(const SensorRegisters&) = delete;

    // The values of both registers in every later reply.
    void set(std::uint16_t first, std::uint16_t second);

    // Answers a request `context` received, as its framing wants, and counts it.
    void reply(_modbus* context, const std::uint8_t* request, int length);

    std::size_t requestCount() const;
    // True once at least `count` requests have come in; false when the wait ran out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    _modbus_mapping_t* mapping_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::condition_variable requestsChanged_;
    std::size_t requests_ = 0;
};

} // namespace peers
