// The serial port contract for the sensor behind a Modbus TCP gateway: GatewayPort against the
// libmodbus TCP server of tests/peers on 127.0.0.1.
#include "acquisition/gateway/GatewayAddress.h"
#include "acquisition/gateway/GatewayPort.h"
#include "tests/acquisition/serial/SerialPortContract.h"
#include "tests/peers/ModbusTcpPeer.h"
#include "tests/peers/TcpListener.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

std::string NameFor(std::uint16_t port) {
    return "tcp://127.0.0.1:" + std::to_string(port);
}

std::unique_ptr<SerialPort> PortFor(const std::string& name) {
    return MakeGatewayPort(name, *ParseGatewayAddress(name));
}

class GatewayPortSubject final : public PortSubject {
public:
    GatewayPortSubject() { gateway_.setRegisters(0x0217, 0x0000); }

    std::unique_ptr<SerialPort> sensorPort() override { return PortFor(NameFor(gateway_.port())); }

    // A port that nobody listens on: the connection is refused.
    NamedPort missingDevice() override {
        std::uint16_t closedPort = 0;
        {
            const peers::TcpListener probe;
            closedPort = probe.port();
        }
        const std::string name = NameFor(closedPort);
        return {PortFor(name), name};
    }

    std::unique_ptr<SerialPort> portToDeviceThatGoes() override {
        goingGateway_ = std::make_unique<peers::ModbusTcpPeer>();
        return PortFor(NameFor(goingGateway_->port()));
    }

    void takeDeviceAway(SerialPort&) override { goingGateway_.reset(); } // switched off

private:
    peers::ModbusTcpPeer gateway_;
    std::unique_ptr<peers::ModbusTcpPeer> goingGateway_;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Gateway, SerialPortContract,
                         ::testing::Values(PortKind{
                             "ModbusTcp", [] { return std::make_unique<GatewayPortSubject>(); }}),
                         PortKindName);
