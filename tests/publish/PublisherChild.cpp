// A publisher in a process of its own, for a test to kill: connects to 127.0.0.1:PORT,
// publishes one reading on TOPIC, says "delivered" once the broker acknowledged it, and then
// waits to be killed.
#include "publish/Publisher.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT TOPIC\n", argv[0]);
        return 2;
    }
    publish::PublisherOptions options;
    options.broker.host = "127.0.0.1";
    options.broker.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    options.broker.topic = argv[2];
    publish::Publisher publisher(
        options, [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    publisher.publish(1.0f);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (publisher.counts().delivered == 0) {
        if (std::chrono::steady_clock::now() > until) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("delivered\n");
    std::fflush(stdout);
    while (true)
        ::pause();
}
