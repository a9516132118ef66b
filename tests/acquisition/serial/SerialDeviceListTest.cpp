#include "acquisition/serial/SerialDeviceListPosix.h"

#include "tests/peers/RawPeer.h"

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
    const fs::path noClassFolder = root / "no-class"; // the nodes are asked themselves
    EXPECT_EQ(SerialDeviceNames(root, noClassFolder), expected);
    EXPECT_EQ(SerialDeviceNames(root / "missing", noClassFolder), std::vector<std::string>{});
    fs::remove_all(root);
}

// Where the kernel describes a ttyS node, its word decides and the node is never opened: a node
// that would answer is left out when the kernel says no UART stands behind it, and one that could
// not be opened is offered when the kernel says one does.
TEST(SerialDeviceNames, TheKernelsWordOnAUartNeedsNoOpen) {
    std::string pattern = (fs::temp_directory_path() / "serialdevices-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path devices = root / "dev";
    const fs::path ttyClass = root / "class";
    peers::RawPeer answering;

    struct Node {
        const char* name;
        bool answers;
        const char* kernelType; // nullptr: the kernel has no folder for it
    };
    const Node nodes[] = {
        {"ttyS0", true, "0"},        // answers, but the kernel says placeholder
        {"ttyS1", false, "4"},       // a 16550A by the kernel's word
        {"ttyS2", true, nullptr},    // asked itself
        {"ttyS3", false, "garbage"}, // an unreadable word: asked itself
    };
    for (const Node& node : nodes) {
        fs::create_directories(devices);
        if (node.answers)
            fs::create_symlink(answering.devicePath(), devices / node.name);
        else
            std::ofstream(devices / node.name);
        if (node.kernelType) {
            fs::create_directories(ttyClass / node.name);
            std::ofstream(ttyClass / node.name / "type") << node.kernelType << "\n";
        }
    }
    EXPECT_EQ(SerialDeviceNames(devices, ttyClass), (std::vector<std::string>{"COM2", "COM3"}));
    fs::remove_all(root);
}
