#pragma once

#include "acquisition/serial/SerialPort.h"

#include <string>

// The serial port facility on a Win32 communications device, at 9600 bit/s, 8 data bits, no
// parity, one stop bit, no flow control, binary, with DTR and RTS held inactive, driver queues of
// 2048 bytes each way and driver timeouts of 1 ms.
//
// Exclusive: the device is opened unshared, so a port that another program holds does not open,
// and no other program opens this one while it is open (Windows itself refuses them). The device
// is never read or written unless every step of OpenPort succeeded, so a name that turns out not to
// be a communications device (a volume, say) is left untouched even though IsPortOpen reports it
// open until ClosePort.
//
// Transfers are overlapped and each one is waited for, within the call's 500 ms, before the call
// returns: nothing is left running between calls, so there is no background work for ClosePort to
// end.
//
// Not thread-safe: one thread (the window's) makes every call.
class Win32SerialPort final : public SerialPort {
public:
    Win32SerialPort() = default;
    // Releases the device if it is still open.
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    // A port name as the operator typed it (see DevicePathForPortName); ignored while open.
    void SetDeviceName(const std::string& name) override;
    void OpenPort() override;
    void ClosePort() override;
    bool IsPortOpen() const override { return handle_ != nullptr; }
    // Writes in order; false when the driver took no more bytes for over 500 ms since the call
    // began.
    bool SendBytes(const Bytes& bytes) override;
    // Every byte the driver counted in its input queue at the moment of the call, or nothing at
    // once; bytes that arrive meanwhile stay queued for the next call.
    Bytes ReadQueued() override;
    // Whether a device is there is asked of the system's device map (QueryDosDevice), which
    // touches no device. A device that this port was closed on is opened again only after the
    // map has lost it and listed it anew, and then only once.
    bool TryReopen() override;

private:
    void applyLineSettings();
    void emptyQueues();
    void applyTimeouts();
    [[noreturn]] void failSetup(const char* text);
    void requireOpen() const;
    void requireReady(const char* transferFailure) const;
    Bytes readCounted(std::size_t count);
    void release() noexcept;

    std::string deviceName_;
    void* handle_ = nullptr; // the device's HANDLE; null while closed
    void* event_ = nullptr;  // signals the end of each overlapped transfer
    // Every step of OpenPort succeeded; otherwise setupError_ is the GetLastError of the step
    // that failed.
    bool ready_ = false;
    unsigned long setupError_ = 0;
    // Reopening: CreateFile succeeded in the last OpenPort; the device this port was closed on
    // has not yet left the device map; a reopen was tried since it last appeared there.
    bool deviceOpened_ = false;
    bool awaitingAbsence_ = false;
    bool reopenTried_ = false;
};
