// The serial port contract on POSIX: PosixSerialPort on pseudo-terminals, with the libmodbus RTU
// slave of tests/peers on the far end.
#include "acquisition/serial/PosixSerialPort.h"
#include "tests/acquisition/serial/SerialPortContract.h"
#include "tests/peers/ModbusSlavePeer.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// The devices are reached through links in a folder of the subject's own, as through
// /dev/serial/by-id: a device that goes away takes its link with it, as an unplugged adapter does,
// and no pseudo-terminal that another test makes meanwhile can stand in for it.
class PosixSerialPortSubject final : public PortSubject {
public:
    PosixSerialPortSubject() {
        std::string pattern = (fs::temp_directory_path() / "contract-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        sensor_.setRegisters(0x0217, 0x0000);
    }
    ~PosixSerialPortSubject() override { fs::remove_all(folder_); }

    std::unique_ptr<SerialPort> sensorPort() override {
        return portNamed(link("sensor", sensor_.devicePath()));
    }

    NamedPort missingDevice() override {
        const std::string name = (folder_ / "missing").string();
        return {portNamed(name), name};
    }

    std::unique_ptr<SerialPort> portToDeviceThatGoes() override {
        goingDevice_ = std::make_unique<peers::ModbusSlavePeer>();
        return portNamed(link("adapter", goingDevice_->devicePath()));
    }

    void takeDeviceAway(SerialPort&) override {
        goingDevice_.reset(); // hangs its line up
        fs::remove(folder_ / "adapter");
    }

private:
    static std::unique_ptr<SerialPort> portNamed(const std::string& name) {
        auto port = std::make_unique<PosixSerialPort>();
        port->SetDeviceName(name);
        return port;
    }

    std::string link(const std::string& name, const std::string& device) const {
        const fs::path path = folder_ / name;
        if (!fs::is_symlink(path)) fs::create_symlink(device, path);
        return path.string();
    }

    fs::path folder_;
    peers::ModbusSlavePeer sensor_;
    std::unique_ptr<peers::ModbusSlavePeer> goingDevice_;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Posix, SerialPortContract,
                         ::testing::Values(PortKind{
                             "PosixSerialPort",
                             [] { return std::make_unique<PosixSerialPortSubject>(); }}),
                         PortKindName);
