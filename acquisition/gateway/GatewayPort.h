#pragma once

#include "acquisition/gateway/GatewayAddress.h"
#include "acquisition/gateway/GatewayFraming.h"
#include "acquisition/gateway/TcpStream.h"
#include "acquisition/serial/SerialPort.h"

#include <memory>
#include <string>
#include <vector>

// The sensor behind an Ethernet gateway, behind the same interface as a serial port: the
// acquisition cycle cannot tell them apart.
//
// OpenPort resolves the gateway's name and connects within 2 s, so the window never hangs
// longer; a refused connection, an unknown host or a timeout is a PortOpenFailed whose detail
// says which. A tick reads what has arrived and writes without waiting. A gateway that
// closes or resets the connection (or one that keepalive finds dead) is a device gone
// (PortGone); TryReopen then connects again to the address found at the open, without
// waiting: each call starts an attempt or looks whether it has completed. A gateway that
// accepts the connection but never answers is a silent sensor, like a serial one.
//
// A tick reads at most kReadCap bytes (and one more, to tell). More is no gateway's reply but
// a flood: it is dropped, and the tick hands over a frame that fails its check, so the
// acquisition treats it as any garbled reply, silently. Whatever else arrives is dropped too
// until a tick finds the connection quiet: a stream cut in the middle has no frame boundary to
// resume on.
class GatewayPort final : public SerialPort {
public:
    static constexpr std::size_t kReadCap = 64 * 1024;

    GatewayPort(std::string name, GatewayAddress address, std::unique_ptr<GatewayFraming> framing);

    void SetDeviceName(const std::string&) override {} // the address is the port's own
    void OpenPort() override;
    void ClosePort() override;
    bool IsPortOpen() const override { return stream_.isOpen(); }
    bool SendBytes(const Bytes& bytes) override;
    Bytes ReadQueued() override;
    bool TryReopen() override;

private:
    void requireOpen() const;
    void startOver();

    std::string name_;
    GatewayAddress address_;
    std::unique_ptr<GatewayFraming> framing_;
    TcpStream stream_;
    std::vector<TcpStream::Endpoint> endpoints_;
    std::size_t nextEndpoint_ = 0;
    TcpStream::Clock::time_point nextAttempt_{};
    Bytes arrived_;
    bool flooded_ = false; // dropping everything until the connection is quiet
};

// The port for a gateway's name as the operator typed it.
std::unique_ptr<SerialPort> MakeGatewayPort(const std::string& name, const GatewayAddress& address);
