#include "acquisition/serial/PortName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DevicePathForPortName, MapsTypedNamesToDevices) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"COM1", "/dev/ttyS0"},
        {"COM2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},
        {"COM256", "/dev/ttyS255"},
        // Not of the form COMn with n >= 1: a device of that very name.
        {"COM0", "/dev/COM0"},
        {"COM", "/dev/COM"},
        {"COM01", "/dev/COM01"},
        {"COM1a", "/dev/COM1a"},
        {"COM-1", "/dev/COM-1"},
        {"COM+1", "/dev/COM+1"},
        {"COM 1", "/dev/COM 1"},
        {"COM99999999999999999999", "/dev/COM99999999999999999999"},
        {"com1", "/dev/com1"},
        {" COM1", "/dev/ COM1"},
        {"COM1 ", "/dev/COM1 "},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyACM0", "/dev/ttyACM0"},
        {"", "/dev/"},
        // Paths are taken as they are, relative ones too.
        {"/dev/pts/3", "/dev/pts/3"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"./COM1", "./COM1"},
        {"serial/by-id/x", "serial/by-id/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DevicePathForPortName(c.typed), c.expected) << "typed \"" << c.typed << "\"";
    }
}
