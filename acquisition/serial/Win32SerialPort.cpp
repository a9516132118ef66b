#include "acquisition/serial/Win32SerialPort.h"

#include "acquisition/serial/PortMessages.h"

#include "acquisition/serial/PortName.h"
#include "acquisition/serial/SystemSerialPort.h"
#include "acquisition/serial/WideText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// How long a read or write may go without progress, counted from the start of the call.
constexpr std::chrono::milliseconds kTransferLimit{500};
// The driver's queues, each way.
constexpr DWORD kQueueSize = 2048;
// The driver returns from a read 1 ms after it started, or 1 ms after the last byte; a write
// returns 1 ms after it started with what the driver took by then. The call's own loop, not the
// driver, waits for the rest.
COMMTIMEOUTS DriverTimeouts() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 1;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 1;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 1;
    return timeouts;
}

// The errors of a device that is no longer there. An unplugged USB adapter fails its transfers
// with the first five, depending on its driver. A line hung up at the far end (the end of a
// pseudo-terminal behind Wine, a virtual port pair whose other side closed) gives the last two:
// they are the EIO of a terminal as Windows reports it.
bool MeansDeviceGone(DWORD error) {
    switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

// The system's description of an error, in the user's language, without its closing line break.
std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text.empty() ? "Unknown error" : Utf8(text);
}

[[noreturn]] void throwTransferFailure(const char* text, DWORD error) {
    const std::string message = std::string(text) + " (Win32 error " + std::to_string(error) +
                                ": " + SystemErrorText(error) + ")";
    if (MeansDeviceGone(error)) throw PortGone(message);
    throw std::runtime_error(message);
}

// What one overlapped transfer moved, and the error it ended with (0 when none).
struct Moved {
    DWORD bytes = 0;
    DWORD error = 0;
};

// One ReadFile or WriteFile, waited for until the call's limit. The driver's own timeouts end it
// within a millisecond or two; the limit only guards against a driver that keeps it waiting, which
// is then cancelled, and waited for again, since the buffer must outlive it.
Moved transferOnce(HANDLE device, HANDLE event, bool write, void* data, DWORD size,
                   Clock::time_point callStart) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    const BOOL done = write ? ::WriteFile(device, data, size, nullptr, &overlapped)
                            : ::ReadFile(device, data, size, nullptr, &overlapped);
    bool cancelled = false;
    if (!done) {
        if (const DWORD error = ::GetLastError(); error != ERROR_IO_PENDING) return {0, error};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(callStart + kTransferLimit - Clock::now());
        const auto wait = static_cast<DWORD>(std::max<long long>(left.count() + 1, 0));
        if (::WaitForSingleObject(event, wait) != WAIT_OBJECT_0) {
            ::CancelIoEx(device, &overlapped);
            cancelled = true;
        }
    }
    Moved moved;
    if (!::GetOverlappedResult(device, &overlapped, &moved.bytes, TRUE)) {
        const DWORD error = ::GetLastError();
        // A transfer that the driver's timeout ended moved what it could; Wine reports that
        // as ERROR_TIMEOUT. One we cancelled ourselves ended for want of progress.
        const bool noFailure =
            error == ERROR_TIMEOUT || (cancelled && error == ERROR_OPERATION_ABORTED);
        if (!noFailure) moved.error = error;
    }
    return moved;
}

// Whether the system's device map lists the device a name opens: a DOS device name such as
// COM3 or CNCA0. Asking touches no device, unlike an open, which would raise DTR and RTS.
bool ListedInDeviceMap(const std::string& portName) {
    constexpr std::string_view kDeviceNamespace = R"(\\.\)";
    const std::string path = DevicePathForPortName(portName);
    const std::wstring name = Utf16(path.substr(kDeviceNamespace.size()));
    if (name.empty()) return false;
    wchar_t target[MAX_PATH];
    return ::QueryDosDeviceW(name.c_str(), target, MAX_PATH) != 0 ||
           ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

} // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<Win32SerialPort>();
}

Win32SerialPort::~Win32SerialPort() {
    if (IsPortOpen()) release();
}

void Win32SerialPort::SetDeviceName(const std::string& name) {
    if (!IsPortOpen()) deviceName_ = name;
}

void Win32SerialPort::OpenPort() {
    if (IsPortOpen()) throw std::runtime_error(kAlreadyOpenedText);

    deviceOpened_ = false;
    const std::wstring path = Utf16(DevicePathForPortName(deviceName_));
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) throw std::runtime_error(kCannotOpenText + deviceName_);
    // Not shared: Windows then refuses every other open of the device while we hold it, and
    // ours while another program holds it.
    HANDLE device = path.empty()
                        ? INVALID_HANDLE_VALUE
                        : ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        ::CloseHandle(event);
        throw std::runtime_error(kCannotOpenText + deviceName_);
    }

    // From here on the device is open, also when a later step fails: the caller decides whether to
    // close it. Until every step has succeeded nothing is read from it or written to it.
    handle_ = device;
    event_ = event;
    deviceOpened_ = true;
    applyLineSettings();
    emptyQueues();
    applyTimeouts();
    ready_ = true;
}

void Win32SerialPort::applyLineSettings() {
    DCB line{};
    line.DCBlength = sizeof(line);
    if (!::GetCommState(handle_, &line)) failSetup(kControlBlockText);
    // Every option is set, so nothing that another program left in the driver carries over. Only
    // the flow control thresholds keep the driver's values: no option here uses them, and a driver
    // may refuse values that do not fit its queue.
    line.BaudRate = CBR_9600;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_DISABLE;
    line.fDsrSensitivity = FALSE;
    line.fTXContinueOnXoff = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE; // received 0x00 bytes are kept
    line.fRtsControl = RTS_CONTROL_DISABLE;
    line.fAbortOnError = FALSE; // a line error does not abandon the transfers
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.XonChar = 0x11;
    line.XoffChar = 0x13;
    line.ErrorChar = 0x00;
    line.EofChar = 0x00;
    line.EvtChar = 0x0A;
    if (!::SetCommState(handle_, &line)) failSetup(kControlBlockText);
}

void Win32SerialPort::emptyQueues() {
    // Whatever arrived before the open belongs to no request of ours.
    constexpr DWORD kBothQueues = PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR;
    if (!::PurgeComm(handle_, kBothQueues) || !::SetupComm(handle_, kQueueSize, kQueueSize))
        failSetup(kIoBuffersText);
}

void Win32SerialPort::applyTimeouts() {
    COMMTIMEOUTS timeouts = DriverTimeouts();
    if (!::SetCommTimeouts(handle_, &timeouts)) failSetup(kTimeoutsText);
}

void Win32SerialPort::failSetup(const char* text) {
    setupError_ = ::GetLastError();
    if (setupError_ == ERROR_SUCCESS) setupError_ = ERROR_GEN_FAILURE;
    throw std::runtime_error(text);
}

void Win32SerialPort::ClosePort() {
    requireOpen();
    // Not opened again by TryReopen until the device has left the device map and come back.
    awaitingAbsence_ = true;
    reopenTried_ = false;
    release();
}

void Win32SerialPort::release() noexcept {
    // Output still queued could hold up the close while the driver drains it; nobody waits for
    // it once the port is closed.
    if (ready_) ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
    ::CloseHandle(handle_);
    ::CloseHandle(event_);
    handle_ = nullptr;
    event_ = nullptr;
    ready_ = false;
    setupError_ = 0;
}

void Win32SerialPort::requireOpen() const {
    if (!IsPortOpen()) throw std::runtime_error(kNotOpenedText);
}

void Win32SerialPort::requireReady(const char* transferFailure) const {
    if (!ready_) throwTransferFailure(transferFailure, setupError_);
}

bool Win32SerialPort::SendBytes(const Bytes& bytes) {
    requireOpen();
    if (bytes.empty()) return true;
    requireReady(kWriteFailedText);

    const auto start = Clock::now();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto size =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, MAXDWORD));
        // WriteFile only reads the buffer.
        const Moved moved = transferOnce(
            handle_, event_, true, const_cast<std::uint8_t*>(bytes.data()) + written, size, start);
        if (moved.error != 0) throwTransferFailure(kWriteFailedText, moved.error);
        written += moved.bytes;
        if (moved.bytes != 0) continue;
        // The output queue is full.
        if (Clock::now() - start > kTransferLimit) return false;
        ::Sleep(1); // a driver that returns at once must not make this loop spin
    }
    return true;
}

SerialPort::Bytes Win32SerialPort::ReadQueued() {
    requireOpen();
    requireReady(kReadFailedText);

    // Also clears a line error (framing, overrun) that would otherwise stay reported; the driver
    // does not stop for one, since fAbortOnError is off.
    DWORD lineErrors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle_, &lineErrors, &status))
        throwTransferFailure(kReadFailedText, ::GetLastError());
    if (status.cbInQue == 0) return {};
    return readCounted(status.cbInQue);
}

SerialPort::Bytes Win32SerialPort::readCounted(std::size_t count) {
    const auto start = Clock::now();
    Bytes bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const Moved moved = transferOnce(handle_, event_, false, bytes.data() + got,
                                         static_cast<DWORD>(count - got), start);
        if (moved.error != 0) throwTransferFailure(kReadFailedText, moved.error);
        got += moved.bytes;
        if (moved.bytes != 0) continue;
        // Counted but not yet delivered.
        if (Clock::now() - start > kTransferLimit) break;
        ::Sleep(1);
    }
    bytes.resize(got);
    return bytes;
}

bool Win32SerialPort::TryReopen() {
    if (IsPortOpen()) return true;
    // A device that went away (an unplugged USB adapter) leaves the device map, and a re-plugged
    // one is listed again: only a device seen gone and then back is opened, and only once.
    if (!ListedInDeviceMap(deviceName_)) {
        awaitingAbsence_ = false;
        reopenTried_ = false;
        return false;
    }
    if (awaitingAbsence_ || reopenTried_) return false;
    reopenTried_ = true;
    try {
        OpenPort();
    } catch (const std::runtime_error&) {
        // Refused before the device was touched (held by another program): it may be tried
        // again. Opened and then failed: not again.
        if (!deviceOpened_) reopenTried_ = false;
        if (IsPortOpen()) release();
        return false;
    }
    reopenTried_ = false;
    return true;
}
