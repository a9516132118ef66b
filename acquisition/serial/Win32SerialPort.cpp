#include "acquisition/serial/Win32SerialPort.h"

#include "acquisition/serial/SerialLine.h"
#include "acquisition/serial/SystemSerialPort.h"
#include "acquisition/serial/WideText.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using Clock = SerialLine::Clock;
using Error = SerialLine::Error;

// The driver's queues, each way.
constexpr DWORD kQueueSize = 2048;
// The driver returns from a read 1 ms after it started, or 1 ms after the last byte; a write
// returns 1 ms after it started with what the driver took by then. The port's own loop, not the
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

// The error of a setup step that just failed; a general failure where the system named none.
Error SetupError() {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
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

// The size of one ReadFile or WriteFile: what is left, as far as a DWORD reaches.
DWORD TransferSize(std::size_t left) {
    return static_cast<DWORD>(std::min<std::size_t>(left, MAXDWORD));
}

// One ReadFile or WriteFile, waited for until the deadline. The driver's own timeouts end it
// within a millisecond or two; the deadline only guards against a driver that keeps it waiting,
// which is then cancelled, and waited for again, since the buffer must outlive it.
SerialLine::Moved TransferOnce(HANDLE device, HANDLE event, bool write, void* data, DWORD size,
                               Clock::time_point deadline) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    const BOOL done = write ? ::WriteFile(device, data, size, nullptr, &overlapped)
                            : ::ReadFile(device, data, size, nullptr, &overlapped);
    bool cancelled = false;
    if (!done) {
        if (const DWORD error = ::GetLastError(); error != ERROR_IO_PENDING) return {0, error};
        const auto wait = static_cast<DWORD>(MillisecondsUntil(deadline));
        if (::WaitForSingleObject(event, wait) != WAIT_OBJECT_0) {
            ::CancelIoEx(device, &overlapped);
            cancelled = true;
        }
    }
    DWORD bytes = 0;
    if (!::GetOverlappedResult(device, &overlapped, &bytes, TRUE)) {
        const DWORD error = ::GetLastError();
        // A transfer that the driver's timeout ended moved what it could; Wine reports that
        // as ERROR_TIMEOUT. One we cancelled ourselves ended for want of progress.
        const bool noFailure =
            error == ERROR_TIMEOUT || (cancelled && error == ERROR_OPERATION_ABORTED);
        if (!noFailure) return {bytes, error};
    }
    return {bytes, SerialLine::kNoError};
}

// A Win32 communications device, opened unshared and overlapped.
class Win32SerialLine final : public SerialLine {
public:
    bool open(const std::string& path) override {
        const std::wstring name = Utf16(path);
        HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (event == nullptr) return false;
        // Not shared: Windows then refuses every other open of the device while we hold it, and
        // ours while another program holds it.
        HANDLE device = name.empty()
                            ? INVALID_HANDLE_VALUE
                            : ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            ::CloseHandle(event);
            return false;
        }
        handle_ = device;
        event_ = event;
        return true;
    }

    std::optional<DeviceIdentity> openedDevice(const std::string&) override {
        return DeviceIdentity{};
    }

    // The unshared open has claimed it already.
    bool claimExclusiveUse() override { return true; }

    Error applyLineSettings() override {
        DCB line{};
        line.DCBlength = sizeof(line);
        if (!::GetCommState(handle_, &line)) return SetupError();
        // Every option is set, so nothing that another program left in the driver carries over.
        // Only the flow control thresholds keep the driver's values: no option here uses them,
        // and a driver may refuse values that do not fit its queue.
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
        if (!::SetCommState(handle_, &line)) return SetupError();
        return kNoError;
    }

    Error emptyQueues() override {
        // Whatever arrived before the open belongs to no request of ours.
        constexpr DWORD kBothQueues = PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR;
        if (!::PurgeComm(handle_, kBothQueues) || !::SetupComm(handle_, kQueueSize, kQueueSize))
            return SetupError();
        return kNoError;
    }

    Error applyTimeouts() override {
        COMMTIMEOUTS timeouts = DriverTimeouts();
        if (!::SetCommTimeouts(handle_, &timeouts)) return SetupError();
        settled_ = true;
        return kNoError;
    }

    void close() noexcept override {
        // Output still queued could hold up the close while the driver drains it; nobody waits
        // for it once the port is closed.
        if (settled_) ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
        ::CloseHandle(handle_);
        ::CloseHandle(event_);
        handle_ = nullptr;
        event_ = nullptr;
        settled_ = false;
    }

    // Windows keeps a COM name in its device map while the adapter's driver only fails, and Wine
    // lists no port linked in after its start: neither tells that a device left and came back.
    // An open is tried again at a bounded pace instead; Windows refuses it while another
    // program holds the port, so nobody's port is taken.
    Reopening reopening() const override { return Reopening::Paced; }

    std::optional<DeviceIdentity> presentDevice(const std::string&) override {
        return std::nullopt;
    }

    Moved write(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) override {
        // WriteFile only reads the buffer.
        return TransferOnce(handle_, event_, true, const_cast<std::uint8_t*>(bytes),
                            TransferSize(size), deadline);
    }

    Moved read(std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) override {
        return TransferOnce(handle_, event_, false, bytes, TransferSize(size), deadline);
    }

    Queued queued() override {
        // Also clears a line error (framing, overrun) that would otherwise stay reported; the
        // driver does not stop for one, since fAbortOnError is off.
        DWORD lineErrors = 0;
        COMSTAT status{};
        if (!::ClearCommError(handle_, &lineErrors, &status)) return {0, ::GetLastError()};
        return {status.cbInQue, kNoError};
    }

    // A driver that returns at once must not make the port's loop spin.
    Error waitForOutput(Clock::time_point) override {
        ::Sleep(1);
        return kNoError;
    }
    Error waitForInput(Clock::time_point) override {
        ::Sleep(1);
        return kNoError;
    }

    std::string describe(Error error) const override {
        return "Win32 error " + std::to_string(error) + ": " + SystemErrorText(error);
    }

    // The errors of a device that is no longer there. An unplugged USB adapter fails its transfers
    // with the first five, depending on its driver. A line hung up at the far end (the end of a
    // pseudo-terminal behind Wine, a virtual port pair whose other side closed) gives the last
    // two: they are the EIO of a terminal as Windows reports it.
    bool meansDeviceGone(Error error) const override {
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

private:
    HANDLE handle_ = nullptr;
    HANDLE event_ = nullptr; // signals the end of each overlapped transfer
    // Every setup step succeeded: the device is a communications device with queues to purge.
    bool settled_ = false;
    // How many times the device map was seen without the device: what tells a device listed
    // again from the one listed before.
};

} // namespace

Win32SerialPort::Win32SerialPort() : SerialLinePort(std::make_unique<Win32SerialLine>()) {}

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<Win32SerialPort>();
}
