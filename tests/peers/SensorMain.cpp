// A stand-alone sensor for end-to-end runs: a Modbus RTU slave on a pseudo-terminal whose
// first register walks through the values given on the command line, one value per request
// (the second register stays 0). Prints the device path, then serves until SIGTERM or SIGINT,
// and then prints how many requests it answered.
//
//     modbus_sensor 535 4000 0xFFFF 0xEA61 0xEA60
#include "tests/peers/ModbusSlavePeer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested = true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::uint16_t> values;
    for (int i = 1; i < argc; ++i)
        values.push_back(static_cast<std::uint16_t>(std::stoul(argv[i], nullptr, 0)));
    if (values.empty()) {
        std::fprintf(stderr, "usage: %s register-value...\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    peers::ModbusSlavePeer sensor;
    std::printf("%s\n", sensor.devicePath().c_str());
    std::fflush(stdout);

    std::size_t served = 0;
    sensor.setRegisters(values[0], 0);
    while (!stopRequested) {
        // The count rises once the reply is on its way, so the next value is in place long
        // before the next request can come.
        if (sensor.waitForRequests(served + 1, std::chrono::milliseconds(100))) {
            ++served;
            sensor.setRegisters(values[served % values.size()], 0);
        }
    }
    std::printf("%zu\n", sensor.requestCount());
    return 0;
}
