// A broker away for an hour at 50 readings/s: 180,000 readings queued while a real Mosquitto on
// 127.0.0.1 (with its stock queue limits: 1,000 messages a subscriber) is stopped, then the time
// to drain them, paced, once it is back, to the broker's acknowledgement and to a QoS 1
// subscriber (mosquitto_sub, whose session the broker kept), and how many that subscriber lost.
// Prints the memory the queue took, the cost of queueing a reading, the drain times, and the
// size of the messages on the wire.
//
//   publish_backlog [READINGS [BACKLOG_RATE]]      defaults: 180000 250
#include "bench/PublishBench.h"
#include "publish/Publisher.h"
#include "publish/ReadingMessage.h"
#include "tests/publish/BrokerProcess.h"
#include "tests/publish/ChildProcess.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char* kTopic = "plant/line1/distance";
using Steady = std::chrono::steady_clock;

double Seconds(Steady::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

std::chrono::microseconds ThreadCpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

} // namespace

int main(int argc, char** argv) {
    const long readings = argc > 1 ? std::atol(argv[1]) : 180'000;
    const double backlogRate = argc > 2 ? std::atof(argv[2]) : publish::kDefaultBacklogRate;
    publish_test::TempFolder folder;
    publish_test::BrokerSettings settings;
    settings.persistence = true;
    settings.stockQueues = true;
    publish_test::BrokerProcess broker(settings);
    const std::string port = std::to_string(broker.port());
    // The historian's session: kept by the broker while the broker is away.
    publish_test::RunToEnd({"mosquitto_sub", "-h", "127.0.0.1", "-p", port, "-c", "-i",
                            "backlog-historian", "-q", "1", "-t", kTopic, "-E"},
                           folder.file("sub.log"));
    broker.terminate();

    publish::PublisherOptions options;
    options.broker.host = "127.0.0.1";
    options.broker.port = broker.port();
    options.broker.topic = kTopic;
    options.queueLimit = static_cast<std::size_t>(readings);
    options.firstRetry = std::chrono::milliseconds(500);
    options.lastRetry = std::chrono::milliseconds(500);
    options.backlogRate = backlogRate;
    publish::Publisher publisher(options, [](const std::string&) {});

    const long residentBefore = ResidentBytes();
    const auto cpuBefore = ThreadCpu();
    const auto takenFrom = publish::Publisher::Clock::now();
    std::size_t payloadBytes = 0;
    const std::string runText = publish::IsoTimestamp(
        publisher.runStartedMs(), publish::LocalUtcOffsetSeconds(publisher.runStartedMs()));
    for (long i = 0; i < readings; ++i) {
        const auto takenAt = takenFrom + std::chrono::milliseconds(20 * i);
        const float value = static_cast<float>(i % 60000);
        publisher.publish(value, std::nullopt, takenAt);
        const std::int64_t ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(takenAt.time_since_epoch())
                .count();
        payloadBytes += publish::ReadingMessage({static_cast<std::uint64_t>(i + 1), ms, value, {}},
                                                protocol::SensorType::Distance,
                                                publish::LocalUtcOffsetSeconds(ms), runText)
                            .size();
    }
    const auto queueingCpu = ThreadCpu() - cpuBefore;
    const long residentQueued = ResidentBytes();
    const publish::PublisherCounts queued = publisher.counts();

    const auto ownCpuBefore = ProcessCpu();
    const Steady::time_point back = Steady::now();
    broker.start();
    // mosquitto_sub gives up on a broker that is not there yet: it comes once the broker is up.
    const pid_t historian =
        publish_test::Start({"mosquitto_sub", "-h", "127.0.0.1", "-p", port, "-c", "-i",
                             "backlog-historian", "-q", "1", "-t", kTopic},
                            folder.file("received"));
    const auto brokerCpuBefore = CpuOf(broker.pid());
    while (publisher.counts().delivered < static_cast<std::uint64_t>(readings))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Steady::duration toBroker = Steady::now() - back;
    const auto ownCpu = ProcessCpu() - ownCpuBefore;
    // Every message is one line; a subscriber that lost some stops short of `readings`.
    const auto received = [&] {
        const std::string text = publish_test::ReadFile(folder.file("received"));
        return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    };
    long got = received();
    for (auto quiet = Steady::now();
         got < readings && Steady::now() - quiet < std::chrono::seconds(10);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long now = received();
        if (now != got) quiet = Steady::now();
        got = now;
    }
    const bool subscriberDone = got >= readings;
    const Steady::duration toSubscriber = Steady::now() - back;
    const auto brokerCpu = CpuOf(broker.pid()) - brokerCpuBefore;
    publish_test::KillAndReap(historian);
    const std::size_t unsent = publisher.stop();

    const double perPayload = static_cast<double>(payloadBytes) / static_cast<double>(readings);
    std::printf("readings queued while the broker was away: %zu (dropped %llu)\n", queued.waiting,
                static_cast<unsigned long long>(queued.dropped));
    std::printf("resident memory: +%.1f MB for the queue, %.1f bytes a reading\n",
                static_cast<double>(residentQueued - residentBefore) / 1e6,
                static_cast<double>(residentQueued - residentBefore) /
                    static_cast<double>(readings));
    std::printf("publish() while queueing: %.2f us CPU a reading\n",
                static_cast<double>(queueingCpu.count()) / static_cast<double>(readings));
    std::printf("drained to the broker's acknowledgement: %.2f s (%.0f readings/s) after the "
                "broker was started\n",
                Seconds(toBroker), static_cast<double>(readings) / Seconds(toBroker));
    std::printf("backlog rate %.0f/s; at the subscriber: %ld of %ld (lost %ld), %.2f s; broker "
                "says it dropped messages: %s\n",
                backlogRate, got, readings, readings - got, Seconds(toSubscriber),
                broker.log().find("dropped") == std::string::npos ? "no" : "YES");
    std::printf("CPU while draining: this process %.1f us, the broker %.1f us a reading\n",
                static_cast<double>(ownCpu.count()) / static_cast<double>(readings),
                static_cast<double>(brokerCpu.count()) / static_cast<double>(readings));
    std::printf("payload: %.1f bytes on average (topic '%s', %zu bytes)\n", perPayload, kTopic,
                std::char_traits<char>::length(kTopic));
    std::printf("unsent at the end: %zu\n", unsent);
    return unsent == 0 && subscriberDone ? 0 : 1;
}
