#pragma once

// What the gateway's tests share: bytes shown as hex, reading as ticks do, and the frames a
// gateway or a flood sends.
#include "acquisition/serial/SerialPort.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace gateway_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string Hex(const Bytes& bytes) {
    std::string text;
    char cell[4];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", byte);
        text += cell;
    }
    return text;
}

// Reads as ticks do until `count` bytes came, or the wait is over: generous where bytes are
// due, short where none may come.
inline Bytes ReadUntil(SerialPort& port, std::size_t count,
                       std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    Bytes received;
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
        const Bytes more = port.ReadQueued();
        received.insert(received.end(), more.begin(), more.end());
        if (more.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return received;
}

// A Modbus TCP reply to transaction `id` carrying `first` in register 0x0200.
inline Bytes MbapReply(std::uint16_t id, std::uint16_t first) {
    return {static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id),
            0,
            0,
            0,
            7,
            1,
            3,
            4,
            static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(first),
            0,
            0};
}

// At least `size` bytes of the shortest frames, none of them a reply to this program.
inline Bytes StrayFrames(std::size_t size) {
    const Bytes stray = {0xAA, 0xAA, 0, 0, 0, 2, 1, 3};
    Bytes frames;
    frames.reserve(size + stray.size());
    while (frames.size() < size)
        frames.insert(frames.end(), stray.begin(), stray.end());
    return frames;
}

} // namespace gateway_test
