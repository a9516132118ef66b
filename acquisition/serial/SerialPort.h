#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A transfer failed because the device itself went away (unplugged, hung up, a connection
// that was closed or reset), not merely because nothing answered. Its what() is the same
// text any failed transfer carries.
class PortGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open that failed for a reason the operator should be told (a gateway that refused the
// connection, a name that is no port at all): `detail` says it in the operator's words.
class PortOpenFailed : public std::runtime_error {
public:
    PortOpenFailed(const std::string& what, std::string detail)
        : std::runtime_error(what), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// The serial port facility. Every failure is a std::runtime_error whose what() is
// the text shown to the operator ("Device not opened.", "Cannot open device %s", ...).
// A failed transfer reads "Unable to read from port. (error N: text)" or
// "Unable to write to port. (error N: text)", with the system's error number and text
// ("Win32 error N" on Windows, where the number is GetLastError's); it is a PortGone when
// the device went away. MakeSystemSerialPort (SystemSerialPort.h) gives this system's one.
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

    // After a PortGone and ClosePort: opens the same name again with the same settings if the
    // device is back. Never waits, and never opens a device that has not come back since
    // (an open may pulse its modem lines). True when the port is open again.
    virtual bool TryReopen() = 0;
};
