// The serial port contract on Windows: Win32SerialPort on the COM ports that
// tests/wine/with-peers.sh leads to the peers (SENSOR_PORT: the libmodbus RTU slave; GONE_PORT: a
// scripted peer, told to hang up). On Windows itself, name ports with those peers behind them; a
// port not named makes the cases that need it skip.
#include "acquisition/serial/Win32SerialPort.h"
#include "tests/acquisition/serial/SerialPortContract.h"
#include "tests/peers/ScriptedPeerCommands.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<SerialPort> PortNamed(const std::string& name) {
    auto port = std::make_unique<Win32SerialPort>();
    port->SetDeviceName(name);
    return port;
}

// The port that an environment variable names, or null when it names none.
std::unique_ptr<SerialPort> PeerPort(const char* variable) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') return nullptr;
    return PortNamed(name);
}

class Win32SerialPortSubject final : public PortSubject {
public:
    std::unique_ptr<SerialPort> sensorPort() override { return PeerPort("SENSOR_PORT"); }
    NamedPort missingDevice() override { return {PortNamed("COM250"), "COM250"}; }
    std::unique_ptr<SerialPort> portToDeviceThatGoes() override { return PeerPort("GONE_PORT"); }
    void takeDeviceAway(SerialPort& port) override {
        ASSERT_TRUE(port.SendBytes({peers::scripted::kHangUp}));
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Win32, SerialPortContract,
                         ::testing::Values(PortKind{
                             "Win32SerialPort",
                             [] { return std::make_unique<Win32SerialPortSubject>(); }}),
                         PortKindName);
