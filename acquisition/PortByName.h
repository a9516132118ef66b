#pragma once

#include "acquisition/serial/SerialPort.h"

#include <memory>
#include <string>

// The port a typed name stands for: a gateway for tcp:// and rtu+tcp:// names, the serial
// facility for any other. Which one it is, is chosen when the name is set (and the port is
// closed); everything else goes to the one chosen. A name that is neither fails to open with
// the reason as the detail.
class PortByName final : public SerialPort {
public:
    explicit PortByName(SerialPort& serial) : serial_(serial), current_(&serial) {}

    void SetDeviceName(const std::string& name) override;
    void OpenPort() override;
    void ClosePort() override { current_->ClosePort(); }
    bool IsPortOpen() const override { return current_->IsPortOpen(); }
    bool SendBytes(const Bytes& bytes) override { return current_->SendBytes(bytes); }
    Bytes ReadQueued() override { return current_->ReadQueued(); }
    bool TryReopen() override { return current_->TryReopen(); }

private:
    SerialPort& serial_;
    std::unique_ptr<SerialPort> gateway_;
    SerialPort* current_;
    std::string name_;
    std::string badName_; // why the name set last is no port; empty when it is one
};
