#pragma once

#include "acquisition/serial/SerialPort.h"

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>

// The serial port facility on a POSIX terminal device, at 9600 bit/s, 8 data bits, no parity, one
// stop bit, no flow control, raw, with DTR and RTS held inactive.
//
// Exclusive: a device that another descriptor holds locked (flock) or in exclusive mode (TIOCEXCL)
// does not open, also for root, and while this port is open it holds both. The device is never read
// or written unless every step of OpenPort succeeded, so a name that turns out not to be a terminal
// (a regular file, say) is left untouched even though IsPortOpen reports it open until ClosePort.
//
// Not thread-safe: one thread (the window's) makes every call.
class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort() = default;
    // Releases the device if it is still open.
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    // A port name as the operator typed it (see DevicePathForPortName); ignored while open.
    void SetDeviceName(const std::string& name) override;
    void OpenPort() override;
    void ClosePort() override;
    bool IsPortOpen() const override { return fd_ >= 0; }
    // Writes in order; false when the line took no more bytes for over 500 ms since the call began.
    bool SendBytes(const Bytes& bytes) override;
    // Every byte queued at the moment of the call, or nothing at once; bytes that arrive meanwhile
    // stay queued for the next call.
    Bytes ReadQueued() override;
    bool TryReopen() override;

    // Which device node a name led to: a node made anew (a re-plugged adapter, a new
    // pseudo-terminal behind the same link) differs even where the kernel reuses its number.
    struct NodeIdentity {
        dev_t device;
        ino_t inode;
        dev_t rdev;
        time_t changedSeconds;
        long changedNanoseconds;
        bool operator==(const NodeIdentity&) const = default;
    };

private:
    void acquireExclusiveUse(int fd);
    void applyLineSettings();
    void emptyQueues();
    void applyReadTimeouts();
    [[noreturn]] void failSetup(const char* text);
    void requireOpen() const;
    void requireReady(const char* transferFailure) const;
    Bytes readCounted(std::size_t count);
    void release() noexcept;

    std::string deviceName_;
    int fd_ = -1;
    bool exclusiveModeSet_ = false;
    std::optional<termios> savedSettings_;
    // Every step of OpenPort succeeded; otherwise setupError_ is the errno of the step that failed.
    bool ready_ = false;
    int setupError_ = 0;
    // The node this port last opened, the node it was closed on, and the node a reopen last
    // tried: a device that went away is not opened again until a node appears anew.
    std::optional<NodeIdentity> openedNode_;
    std::optional<NodeIdentity> deadNode_;
    std::optional<NodeIdentity> triedNode_;
};
