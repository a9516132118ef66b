#pragma once

#include "acquisition/serial/SerialLine.h"
#include "acquisition/serial/SerialPort.h"

#include <memory>
#include <optional>
#include <string>

// The serial port facility's rules, the same on every system, over the system calls of a
// SerialLine: PosixSerialPort and Win32SerialPort are this with their platform's line.
//
// OpenPort opens the device, claims it for exclusive use, then applies the line settings, empties
// both queues and sets the timeouts. The device is never read or written unless every step
// succeeded, so a name that turns out to be no port is left untouched even though IsPortOpen
// reports it open until ClosePort; its transfers fail with the error of the step that failed.
//
// A read or write goes on while the line makes progress, and gives up once it has made none for
// over 500 ms since the call began.
//
// TryReopen never waits. Where the system tells devices apart (POSIX), it opens a device only where
// the system shows one that has appeared since this port was closed on it, and each such device
// only once, unless the open was refused before the device was reached (another program holds it):
// then it is tried again at the next call. Where it cannot (Windows), it tries the open at most
// once a second, the first a second after the device was let go.
//
// Not thread-safe: one thread (the window's) makes every call.
class SerialLinePort : public SerialPort {
public:
    explicit SerialLinePort(std::unique_ptr<SerialLine> line);
    // Releases the device if it is still open.
    ~SerialLinePort() override;
    SerialLinePort(const SerialLinePort&) = delete;
    SerialLinePort& operator=(const SerialLinePort&) = delete;

    // A port name as the operator typed it (see DevicePathForPortName); ignored while open.
    void SetDeviceName(const std::string& name) final;
    void OpenPort() final;
    void ClosePort() final;
    bool IsPortOpen() const final { return open_; }
    // Writes in order; false when the line took no more bytes for over 500 ms since the call began.
    bool SendBytes(const Bytes& bytes) final;
    // Every byte queued at the moment of the call, or nothing at once; bytes that arrive meanwhile
    // stay queued for the next call.
    Bytes ReadQueued() final;
    bool TryReopen() final;

private:
    void setUp(SerialLine::Error (SerialLine::*step)(), const char* text);
    void requireOpen() const;
    void requireReady(const char* transferFailure) const;
    [[noreturn]] void throwTransferFailure(const char* text, SerialLine::Error error) const;
    Bytes readCounted(std::size_t count);
    void release() noexcept;
    bool tryPacedReopen();

    std::unique_ptr<SerialLine> line_;
    std::string deviceName_;
    bool open_ = false;
    // Every step of OpenPort succeeded; otherwise setupError_ is the error of the step that failed.
    bool ready_ = false;
    SerialLine::Error setupError_ = SerialLine::kNoError;
    // The device this port last reached with an open, the one it was closed on, and the one a
    // reopen last tried: a device that went away is not opened again until one appears anew.
    std::optional<SerialLine::DeviceIdentity> openedDevice_;
    std::optional<SerialLine::DeviceIdentity> closedDevice_;
    std::optional<SerialLine::DeviceIdentity> triedDevice_;
    // With paced reopening: when the next open may be tried; none until a reopen was first asked.
    std::optional<SerialLine::Clock::time_point> reopenDue_;
};
