#pragma once

#include "acquisition/serial/SerialPort.h"

#include <stdexcept>

// The port is waiting for its device to come back: nothing to read or write this tick.
class PortAway : public std::runtime_error {
public:
    PortAway() : std::runtime_error("The device is away; waiting for it to come back.") {}
};

// A port that survives its device going away. The first transfer that finds the device gone
// fails as any transfer does, so the operator is told once; the port then lets the device go
// and, from the next transfer on, tries quietly to open the same name again. Meanwhile it
// still counts as open, so the port button offers to close it, and closing it stops the
// retries. Transfers while it waits throw PortAway, which the acquisition tick passes over.
// A device that opens again but is found gone again before it sent anything is the same
// trouble: it is not told again, so a device that keeps failing shows one message, not one a
// retry.
class ReconnectingPort final : public SerialPort {
public:
    explicit ReconnectingPort(SerialPort& port) : port_(port) {}

    bool isWaiting() const { return waiting_; }
    // Waits for a device that could not be opened, as for one that went away: a run with no
    // window keeps trying the port it was told to poll.
    void waitForDevice();

    void SetDeviceName(const std::string& name) override { port_.SetDeviceName(name); }
    void OpenPort() override;
    void ClosePort() override;
    bool IsPortOpen() const override { return waiting_ || port_.IsPortOpen(); }
    bool SendBytes(const Bytes& bytes) override;
    Bytes ReadQueued() override;
    bool TryReopen() override;

private:
    // Runs one transfer; a device found gone is let go before the failure goes on.
    template <typename Transfer> auto guarded(Transfer transfer) -> decltype(transfer());

    SerialPort& port_;
    bool waiting_ = false;
    // The operator was told the device went away, and it has sent nothing since.
    bool goneTold_ = false;
};
