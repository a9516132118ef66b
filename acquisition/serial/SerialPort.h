#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The serial port facility. Every failure is a std::runtime_error whose what() is
// the text shown to the operator ("Device not opened.", "Cannot open device %s", ...).
// A failed transfer reads "Unable to read from port. (error N: text)" or
// "Unable to write to port. (error N: text)", with the system's error number and text.
class SerialPort {
public:
    using Bytes = std::vector<std::uint8_t>;

    virtual ~SerialPort() = default;

    // The name to open next; ignored while the port is open.
    virtual void SetDeviceName(const std::string& name) = 0;
    // Opens exclusively, applies the line settings and empties both queues. When a step
    // after the device was opened fails, IsPortOpen stays true until ClosePort.
    virtual void OpenPort() = 0;
    virtual void ClosePort() = 0;
    virtual bool IsPortOpen() const = 0;
    // True when every byte was handed to the driver.
    virtual bool SendBytes(const Bytes& bytes) = 0;
    // Exactly the bytes queued at the moment of the call; empty at once when none are.
    virtual Bytes ReadQueued() = 0;
};
