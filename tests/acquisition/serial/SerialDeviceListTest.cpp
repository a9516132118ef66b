#include "SerialDeviceList.h"

#include "RawPeer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(SerialDeviceNames, ListsThePortsPresentAsTheyAreTyped) {
    std::string pattern = (fs::temp_directory_path() / "serialdevices-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    peers::RawPeer answering; // a terminal that answers like a real UART

    fs::create_symlink(answering.devicePath(), root / "ttyS4");
    std::ofstream(root / "ttyS0"); // a placeholder node without a UART behind it
    fs::create_symlink(root / "gone", root / "ttyS1");
    std::ofstream(root / "ttyUSB10");
    std::ofstream(root / "ttyUSB2");
    std::ofstream(root / "ttyACM0");
    std::ofstream(root / "ttyUSB");
    std::ofstream(root / "tty0");
    std::ofstream(root / "console");
    fs::create_directories(root / "serial" / "by-id");
    fs::create_symlink("../../ttyUSB2", root / "serial" / "by-id" / "usb-FTDI_FT232R-if00-port0");

    const std::vector<std::string> expected = {
        "COM5",
        "ttyUSB2",
        "ttyUSB10",
        "ttyACM0",
        (root / "serial" / "by-id" / "usb-FTDI_FT232R-if00-port0").string(),
    };
    EXPECT_EQ(SerialDeviceNames(root), expected);
    EXPECT_EQ(SerialDeviceNames(root / "missing"), std::vector<std::string>{});
    fs::remove_all(root);
}
