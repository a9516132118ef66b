#include "acquisition/serial/PortName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DevicePathForPortName, EveryNameOpensInTheWin32DeviceNamespace) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"COM1", R"(\\.\COM1)"},
        {"COM9", R"(\\.\COM9)"},
        // CreateFile("COM10") would be a file of that name in the current folder.
        {"COM10", R"(\\.\COM10)"},
        {"COM256", R"(\\.\COM256)"},
        {"CNCA0", R"(\\.\CNCA0)"},
        {"com3", R"(\\.\com3)"},
        // Typed with the prefix already: used as it is, not prefixed twice.
        {R"(\\.\CNCA0)", R"(\\.\CNCA0)"},
        {R"(\\.\COM12)", R"(\\.\COM12)"},
        {"", R"(\\.\)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DevicePathForPortName(c.typed), c.expected) << "typed \"" << c.typed << "\"";
    }
}
