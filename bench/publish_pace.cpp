// Publishing at the polling pace: the window's real readouts, chart and log get a reading every
// 1/RATE s, first without and then with publishing it to a real Mosquitto on 127.0.0.1 (with a
// QoS 1 subscriber, mosquitto_sub, taking everything), in turns. Prints the CPU of this whole
// process per reading (window, publisher and its network thread) and of the broker.
//
//   publish_pace [SECONDS_PER_TURN [RATE [TURNS]]]     defaults: 10 50 2
#include "bench/PublishBench.h"
#include "publish/Publisher.h"
#include "tests/publish/BrokerProcess.h"
#include "tests/publish/ChildProcess.h"

#include <QApplication>

#include <cstdlib>
#include <optional>
#include <thread>

namespace {

constexpr const char* kTopic = "plant/line1/distance";

struct Turn {
    std::chrono::microseconds ownCpu{};
    std::chrono::microseconds brokerCpu{};
    long readings = 0;
};

Turn RunTurn(RealWindow& window, publish::Publisher* publisher, pid_t broker, double seconds,
             double rate) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / rate));
    const long readings = static_cast<long>(seconds * rate);
    const auto ownBefore = ProcessCpu();
    const auto brokerBefore = CpuOf(broker);
    auto next = std::chrono::steady_clock::now();
    for (long i = 0; i < readings; ++i) {
        next += period;
        std::this_thread::sleep_until(next);
        const float value = 20.1f + static_cast<float>(i % 10);
        window.record(value);
        if (publisher) publisher->publish(value);
    }
    // The last reading's acknowledgement belongs to this turn.
    if (publisher)
        while (publisher->counts().waiting != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {ProcessCpu() - ownBefore, CpuOf(broker) - brokerBefore, readings};
}

double PerReading(std::chrono::microseconds cpu, long readings) {
    return static_cast<double>(cpu.count()) / static_cast<double>(readings);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 50.0;
    const int turns = argc > 3 ? std::atoi(argv[3]) : 2;

    publish_test::BrokerProcess broker;
    const pid_t historian =
        publish_test::Start({"mosquitto_sub", "-h", "127.0.0.1", "-p",
                             std::to_string(broker.port()), "-q", "1", "-t", kTopic},
                            "/dev/null");

    RealWindow window;
    window.hold(1000);
    publish::PublisherOptions options;
    options.broker.host = "127.0.0.1";
    options.broker.port = broker.port();
    options.broker.topic = kTopic;
    publish::Publisher publisher(
        options, [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });

    std::printf("%.0f readings/s, %.0f s a turn; CPU in microseconds per reading\n", rate, seconds);
    std::printf("%-22s %12s %12s\n", "turn", "this process", "broker");
    for (int turn = 0; turn < turns; ++turn) {
        for (const bool publishing : {false, true}) {
            const Turn result =
                RunTurn(window, publishing ? &publisher : nullptr, broker.pid(), seconds, rate);
            std::printf("%-22s %12.1f %12.1f\n", publishing ? "record + publish" : "record only",
                        PerReading(result.ownCpu, result.readings),
                        PerReading(result.brokerCpu, result.readings));
            std::fflush(stdout);
        }
    }
    const std::size_t unsent = publisher.stop();
    const publish::PublisherCounts counts = publisher.counts();
    std::printf("published %llu, acknowledged %llu, unsent %zu\n",
                static_cast<unsigned long long>(counts.published),
                static_cast<unsigned long long>(counts.delivered), unsent);
    publish_test::KillAndReap(historian);
    return unsent == 0 ? 0 : 1;
}
