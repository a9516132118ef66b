#include "acquisition/gateway/GatewayPort.h"

#include "acquisition/serial/PortMessages.h"
#include "protocol/ModbusCRC.h"

#include <span>

namespace {

using Clock = TcpStream::Clock;

// The longest the window waits for a gateway when the port button is pressed.
constexpr std::chrono::milliseconds kOpenLimit{2000};
// Between two reconnect attempts to a gateway that is down: often enough to resume soon,
// seldom enough not to flood it.
constexpr std::chrono::milliseconds kRetryInterval{500};

std::string Failure(const char* text, const std::string& reason) {
    return std::string(text) + " (" + reason + ")";
}

// What a tick that met a flood hands over: the shortest reply, whose check bytes cannot match.
SerialPort::Bytes Garbled() {
    SerialPort::Bytes frame(7, 0);
    const protocol::CheckBytes check = protocol::ModbusCRC(std::span(frame).first(5));
    frame[5] = static_cast<std::uint8_t>(~check[0]);
    frame[6] = check[1];
    return frame;
}

} // namespace

GatewayPort::GatewayPort(std::string name, GatewayAddress address,
                         std::unique_ptr<GatewayFraming> framing)
    : name_(std::move(name)), address_(std::move(address)), framing_(std::move(framing)) {}

void GatewayPort::OpenPort() {
    if (IsPortOpen()) throw std::runtime_error(kAlreadyOpenedText);
    const Clock::time_point deadline = Clock::now() + kOpenLimit;
    std::string reason;
    try {
        endpoints_ = TcpStream::Resolve(address_.host, address_.port, deadline);
        for (const TcpStream::Endpoint& endpoint : endpoints_) {
            try {
                stream_.connect(endpoint, deadline);
                startOver();
                return;
            } catch (const std::runtime_error& error) {
                reason = error.what();
            }
        }
    } catch (const std::runtime_error& error) {
        reason = error.what();
    }
    throw PortOpenFailed(kCannotOpenText + name_, reason);
}

void GatewayPort::ClosePort() {
    requireOpen();
    stream_.close();
}

void GatewayPort::requireOpen() const {
    if (!IsPortOpen()) throw std::runtime_error(kNotOpenedText);
}

void GatewayPort::startOver() {
    arrived_.clear();
    flooded_ = false;
}

bool GatewayPort::SendBytes(const Bytes& bytes) {
    requireOpen();
    if (bytes.empty()) return true;
    try {
        return stream_.write(framing_->request(bytes));
    } catch (const TcpStream::Closed& closed) {
        throw PortGone(Failure(kWriteFailedText, closed.what()));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(Failure(kWriteFailedText, error.what()));
    }
}

SerialPort::Bytes GatewayPort::ReadQueued() {
    requireOpen();
    Bytes received;
    try {
        received = stream_.readAvailable(kReadCap + 1);
    } catch (const TcpStream::Closed& closed) {
        throw PortGone(Failure(kReadFailedText, closed.what()));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(Failure(kReadFailedText, error.what()));
    }
    if (received.size() > kReadCap) {
        arrived_.clear();
        flooded_ = true;
    }
    if (flooded_) {
        if (!received.empty()) return Garbled();
        flooded_ = false; // quiet: the next reply begins a frame of its own
        return {};
    }
    arrived_.insert(arrived_.end(), received.begin(), received.end());
    return framing_->reply(arrived_);
}

bool GatewayPort::TryReopen() {
    if (IsPortOpen()) return true;
    if (endpoints_.empty()) return false;
    if (stream_.isConnecting()) {
        if (!stream_.connected()) return false;
        startOver();
        return true;
    }
    const Clock::time_point now = Clock::now();
    if (now < nextAttempt_) return false;
    nextAttempt_ = now + kRetryInterval;
    // Another of the gateway's addresses each time, for a name that has several.
    stream_.beginConnect(endpoints_[nextEndpoint_++ % endpoints_.size()]);
    return false;
}

std::unique_ptr<SerialPort> MakeGatewayPort(const std::string& name,
                                            const GatewayAddress& address) {
    return std::make_unique<GatewayPort>(
        name, address,
        address.kind == GatewayAddress::Kind::ModbusTcp ? ModbusTcpFraming() : RtuOverTcpFraming());
}
