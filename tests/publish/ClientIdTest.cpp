#include "publish/ClientId.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientId, TheDefaultIsMadeOfTheHostAndThePortWithOnlySafeCharacters) {
    struct Case {
        const char* host;
        const char* port;
        const char* id;
    };
    const Case cases[] = {
        {"line1", "ttyUSB0", "sensor-monitor-line1-ttyUSB0"},
        {"plant.example.com", "/dev/ttyS0", "sensor-monitor-plant_example_com-_dev_ttyS0"},
        {"line1", "tcp://127.0.0.1:502", "sensor-monitor-line1-tcp___127_0_0_1_502"},
        {"线一", "COM3", "sensor-monitor-______-COM3"},
        {"line1", "", "sensor-monitor-line1"},
        {"", "COM0", "sensor-monitor-host-COM0"},
        {"a-very-long-host-name-of-a-plant-machine", "rtu+tcp://gateway.example:4001",
         "sensor-monitor-a-very-long-host-name-of-a-plant-machine-rtu_tcp_"},
    };
    for (const Case& row : cases) {
        const std::string id = publish::DefaultClientId(row.host, row.port);
        EXPECT_EQ(id, row.id);
        EXPECT_EQ(publish::ClientIdProblem(id), "") << id;
        EXPECT_LE(id.size(), publish::kLongestClientId);
    }
}

TEST(ClientId, AGivenIdMustBeSafeAndShort) {
    EXPECT_EQ(publish::ClientIdProblem("line1_distance-2"), "");
    EXPECT_NE(publish::ClientIdProblem(""), "");
    EXPECT_NE(publish::ClientIdProblem("line 1"), "");
    EXPECT_NE(publish::ClientIdProblem("plant/line1"), "");
    EXPECT_NE(publish::ClientIdProblem(std::string(65, 'a')), "");
    EXPECT_EQ(publish::ClientIdProblem(std::string(64, 'a')), "");
}

} // namespace
