#pragma once

#include "acquisition/serial/SerialPort.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

// What the serial port tests do to a port again and again.
namespace port_calls {

// The what() of the runtime_error that `call` throws, or a note that it threw none.
inline std::string FailureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

// Reads as ticks do until `count` bytes came, or a generous deadline passed.
inline SerialPort::Bytes ReadUntil(SerialPort& port, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    SerialPort::Bytes received;
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
        const SerialPort::Bytes more = port.ReadQueued();
        received.insert(received.end(), more.begin(), more.end());
        if (more.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return received;
}

} // namespace port_calls
