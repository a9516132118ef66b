#include "acquisition/serial/SerialLinePort.h"

#include "acquisition/serial/PortMessages.h"
#include "acquisition/serial/PortName.h"

#include <stdexcept>

namespace {

using Clock = SerialLine::Clock;

// How long a read or write may go without progress, counted from the start of the call.
constexpr std::chrono::milliseconds kTransferLimit{500};
// How often a paced reopen tries the device: often enough that polling resumes soon after the
// device is back, seldom enough that a device that keeps failing costs nothing.
constexpr std::chrono::seconds kReopenPace{1};

} // namespace

SerialLinePort::SerialLinePort(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}

SerialLinePort::~SerialLinePort() {
    if (IsPortOpen()) release();
}

void SerialLinePort::SetDeviceName(const std::string& name) {
    if (!IsPortOpen()) deviceName_ = name;
}

void SerialLinePort::OpenPort() {
    if (IsPortOpen()) throw std::runtime_error(kAlreadyOpenedText);
    reopenDue_.reset();

    const std::string path = DevicePathForPortName(deviceName_);
    if (!line_->open(path)) throw std::runtime_error(kCannotOpenText + deviceName_);
    openedDevice_ = line_->openedDevice(path);
    if (!line_->claimExclusiveUse()) throw std::runtime_error(kCannotOpenText + deviceName_);

    // From here on the device is open, also when a later step fails: the caller decides whether to
    // close it. Until every step has succeeded nothing is read from it or written to it.
    open_ = true;
    setUp(&SerialLine::applyLineSettings, kControlBlockText);
    setUp(&SerialLine::emptyQueues, kIoBuffersText);
    setUp(&SerialLine::applyTimeouts, kTimeoutsText);
    ready_ = true;
}

void SerialLinePort::setUp(SerialLine::Error (SerialLine::*step)(), const char* text) {
    const SerialLine::Error error = (line_.get()->*step)();
    if (error == SerialLine::kNoError) return;
    setupError_ = error;
    throw std::runtime_error(text);
}

void SerialLinePort::ClosePort() {
    requireOpen();
    // Kept until the device changes: a device that went away is not opened again where it was.
    closedDevice_ = openedDevice_;
    release();
}

void SerialLinePort::release() noexcept {
    line_->close();
    open_ = false;
    ready_ = false;
    setupError_ = SerialLine::kNoError;
}

void SerialLinePort::requireOpen() const {
    if (!IsPortOpen()) throw std::runtime_error(kNotOpenedText);
}

void SerialLinePort::requireReady(const char* transferFailure) const {
    if (!ready_) throwTransferFailure(transferFailure, setupError_);
}

void SerialLinePort::throwTransferFailure(const char* text, SerialLine::Error error) const {
    const std::string message = std::string(text) + " (" + line_->describe(error) + ")";
    if (line_->meansDeviceGone(error)) throw PortGone(message);
    throw std::runtime_error(message);
}

bool SerialLinePort::SendBytes(const Bytes& bytes) {
    requireOpen();
    if (bytes.empty()) return true;
    requireReady(kWriteFailedText);

    const auto start = Clock::now();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const SerialLine::Moved moved =
            line_->write(bytes.data() + written, bytes.size() - written, start + kTransferLimit);
        if (moved.error != SerialLine::kNoError)
            throwTransferFailure(kWriteFailedText, moved.error);
        written += moved.bytes;
        if (moved.bytes != 0) continue;
        // The output queue is full.
        if (Clock::now() - start > kTransferLimit) return false;
        if (const auto error = line_->waitForOutput(start + kTransferLimit);
            error != SerialLine::kNoError)
            throwTransferFailure(kWriteFailedText, error);
    }
    return true;
}

SerialPort::Bytes SerialLinePort::ReadQueued() {
    requireOpen();
    requireReady(kReadFailedText);

    const SerialLine::Queued queued = line_->queued();
    if (queued.error != SerialLine::kNoError) throwTransferFailure(kReadFailedText, queued.error);
    if (queued.bytes == 0) return {};
    return readCounted(queued.bytes);
}

SerialPort::Bytes SerialLinePort::readCounted(std::size_t count) {
    const auto start = Clock::now();
    Bytes bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const SerialLine::Moved moved =
            line_->read(bytes.data() + got, count - got, start + kTransferLimit);
        if (moved.error != SerialLine::kNoError) throwTransferFailure(kReadFailedText, moved.error);
        got += moved.bytes;
        if (moved.bytes != 0) continue;
        // Counted but not yet delivered.
        if (Clock::now() - start > kTransferLimit) break;
        if (const auto error = line_->waitForInput(start + kTransferLimit);
            error != SerialLine::kNoError)
            throwTransferFailure(kReadFailedText, error);
    }
    bytes.resize(got);
    return bytes;
}

bool SerialLinePort::TryReopen() {
    if (IsPortOpen()) return true;
    if (line_->reopening() == SerialLine::Reopening::Paced) return tryPacedReopen();
    // Asking the system costs little and touches no device: an open happens only when a device
    // has appeared since the one this port had went away, and only once for each such device.
    const auto device = line_->presentDevice(DevicePathForPortName(deviceName_));
    if (!device) {
        closedDevice_.reset();
        return false;
    }
    if (device == closedDevice_ || device == triedDevice_) return false;
    triedDevice_ = device;
    openedDevice_.reset();
    try {
        OpenPort();
    } catch (const std::runtime_error&) {
        // Refused before the device was reached (no permission yet, held exclusively): the
        // same device may be tried again. Reached and then failed: not again.
        if (!openedDevice_) triedDevice_.reset();
        if (IsPortOpen()) release();
        return false;
    }
    triedDevice_.reset();
    closedDevice_.reset();
    return true;
}

bool SerialLinePort::tryPacedReopen() {
    const auto now = Clock::now();
    if (!reopenDue_) reopenDue_ = now + kReopenPace;
    if (now < *reopenDue_) return false;
    try {
        OpenPort();
    } catch (const std::runtime_error&) {
        if (IsPortOpen()) release();
        reopenDue_ = now + kReopenPace;
        return false;
    }
    return true;
}
