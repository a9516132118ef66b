#include "tests/peers/SensorRegisters.h"

#include <modbus.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace peers {

SensorRegisters::SensorRegisters()
    : mapping_(modbus_mapping_new_start_address(0, 0, 0, 0, kFirstRegister, 2, 0, 0)) {
    if (mapping_ == nullptr)
        throw std::runtime_error(std::string("modbus_mapping_new: ") + modbus_strerror(errno));
}

SensorRegisters::~SensorRegisters() {
    modbus_mapping_free(mapping_);
}

void SensorRegisters::set(std::uint16_t first, std::uint16_t second) {
    std::lock_guard lock(mutex_);
    mapping_->tab_registers[0] = first;
    mapping_->tab_registers[1] = second;
}

void SensorRegisters::reply(_modbus* context, const std::uint8_t* request, int length) {
    std::lock_guard lock(mutex_);
    modbus_reply(context, request, length, mapping_);
    ++requests_;
    requestsChanged_.notify_all();
}

std::size_t SensorRegisters::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool SensorRegisters::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return requestsChanged_.wait_for(lock, limit, [&] { return requests_ >= count; });
}

} // namespace peers
