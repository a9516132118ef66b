#pragma once

#include "acquisition/serial/SerialPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// One kind of port with real devices behind it, for the cases every SerialPort must pass
// (SerialPortContractTest.cpp): a serial line on this system, or a gateway.
class PortSubject {
public:
    struct NamedPort {
        std::unique_ptr<SerialPort> port;
        std::string name; // as the operator typed it
    };

    virtual ~PortSubject() = default;

    // A closed port with the sensor behind it: slave 1, 535 in register 0x0200 and 0 in 0x0201.
    // Null where this system has no such device to offer.
    virtual std::unique_ptr<SerialPort> sensorPort() = 0;
    // A closed port whose name leads to no device at all.
    virtual NamedPort missingDevice() = 0;
    // A closed port to a device that goes away when told to; null where there is none.
    virtual std::unique_ptr<SerialPort> portToDeviceThatGoes() = 0;
    // Makes that device go away (unplugged, hung up, switched off) while `port` has it open.
    virtual void takeDeviceAway(SerialPort& port) = 0;
};

struct PortKind {
    const char* name;
    std::function<std::unique_ptr<PortSubject>()> make;
};

class SerialPortContract : public ::testing::TestWithParam<PortKind> {
protected:
    void SetUp() override { subject = GetParam().make(); }

    std::unique_ptr<PortSubject> subject;
};

// What GoogleTest shows of the parameter: the kind's name, not its bytes.
inline void PrintTo(const PortKind& kind, std::ostream* out) {
    *out << kind.name;
}

// Names each instance after its kind of port.
inline std::string PortKindName(const ::testing::TestParamInfo<PortKind>& info) {
    return info.param.name;
}
