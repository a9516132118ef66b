#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The system calls behind a serial port, one implementation per platform (PosixSerialPort.cpp,
// Win32SerialPort.cpp). SerialLinePort keeps the rules every platform shares (which call is
// allowed when, the open sequence, the time limit of a transfer, the texts) and asks a line only
// to do one step of its system's work. A step that fails returns the system's error number
// (errno, or GetLastError on Windows), never 0; a step that succeeds returns 0.
class SerialLine {
public:
    using Clock = std::chrono::steady_clock;
    using Error = unsigned long;
    static constexpr Error kNoError = 0;

    // What one read or write attempt moved, and the error it ended with.
    struct Moved {
        std::size_t bytes = 0;
        Error error = kNoError;
    };
    // What the input queue held when asked.
    struct Queued {
        std::size_t bytes = 0;
        Error error = kNoError;
    };
    // Which device a name led to, in the system's own terms: equal only for the same device seen
    // without a break in between, so that a device that went away and came back differs.
    struct DeviceIdentity {
        std::array<std::uint64_t, 5> parts{};
        bool operator==(const DeviceIdentity&) const = default;
    };

    virtual ~SerialLine() = default;

    // Opens the device for reading and writing without waiting; false when the system refused.
    virtual bool open(const std::string& path) = 0;
    // The device the open just reached; nullopt when it is no device this port can tell again.
    virtual std::optional<DeviceIdentity> openedDevice(const std::string& path) = 0;
    // Makes the open device ours alone; false (and closed again) when another program holds it.
    virtual bool claimExclusiveUse() = 0;
    // The setup after the claim, in this order; each may fail with the device left open.
    virtual Error applyLineSettings() = 0;
    virtual Error emptyQueues() = 0;
    virtual Error applyTimeouts() = 0;
    // Gives the device back as another program would expect to find it, and closes it.
    virtual void close() noexcept = 0;

    // How a port whose device went away finds it again.
    enum class Reopening {
        // Only a device that has appeared anew since the one the port had went away, as
        // presentDevice tells: an open of the device that failed is never tried again in vain.
        WhenAppearedAnew,
        // An open tried at a bounded pace, whether or not the device seemed to leave: the
        // system's list of devices cannot be trusted to show it leaving.
        Paced,
    };
    virtual Reopening reopening() const = 0;
    // The device the path leads to now, asked without touching it; nullopt when there is none.
    // Asked only where reopening() is WhenAppearedAnew.
    virtual std::optional<DeviceIdentity> presentDevice(const std::string& path) = 0;

    // One attempt each, which moves what the system takes at once (or within `deadline`) and
    // never fails for want of progress: the caller keeps count of the time.
    virtual Moved write(const std::uint8_t* bytes, std::size_t size,
                        Clock::time_point deadline) = 0;
    virtual Moved read(std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) = 0;
    virtual Queued queued() = 0;
    // Waits a little for the line to take or give more bytes, at most until `deadline`.
    virtual Error waitForOutput(Clock::time_point deadline) = 0;
    virtual Error waitForInput(Clock::time_point deadline) = 0;

    // "error N: text", in the system's numbers and words.
    virtual std::string describe(Error error) const = 0;
    // Whether a transfer's error means that the device itself went away.
    virtual bool meansDeviceGone(Error error) const = 0;
};

// The longest a system wait may last, in milliseconds, to end at `deadline`: rounded up, and one
// more, so that the caller's next no-progress check sees the deadline passed.
inline long long MillisecondsUntil(SerialLine::Clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SerialLine::Clock::now());
    return std::max<long long>(left.count() + 1, 0);
}
