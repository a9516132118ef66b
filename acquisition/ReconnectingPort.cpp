#include "acquisition/ReconnectingPort.h"

void ReconnectingPort::OpenPort() {
    waiting_ = false;
    goneTold_ = false;
    port_.OpenPort();
}

void ReconnectingPort::ClosePort() {
    if (!waiting_) {
        port_.ClosePort();
        return;
    }
    waiting_ = false;
}

void ReconnectingPort::waitForDevice() {
    if (port_.IsPortOpen()) {
        try {
            port_.ClosePort();
        } catch (const std::runtime_error&) {
            // Closed already.
        }
    }
    waiting_ = true;
}

bool ReconnectingPort::TryReopen() {
    if (!waiting_) return port_.IsPortOpen();
    if (!port_.TryReopen()) return false;
    waiting_ = false;
    return true;
}

template <typename Transfer>
auto ReconnectingPort::guarded(Transfer transfer) -> decltype(transfer()) {
    if (waiting_ && !TryReopen()) throw PortAway();
    try {
        return transfer();
    } catch (const PortGone&) {
        // Let go of the device, so that a re-plugged one can take its place.
        try {
            port_.ClosePort();
        } catch (const std::runtime_error&) {
            // Closed already; waiting is all that is left to do.
        }
        waiting_ = true;
        if (goneTold_) throw PortAway();
        goneTold_ = true;
        throw;
    }
}

bool ReconnectingPort::SendBytes(const Bytes& bytes) {
    return guarded([&] { return port_.SendBytes(bytes); });
}

SerialPort::Bytes ReconnectingPort::ReadQueued() {
    Bytes bytes = guarded([&] { return port_.ReadQueued(); });
    if (!bytes.empty()) goneTold_ = false; // the device works again
    return bytes;
}
