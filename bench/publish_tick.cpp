// CPU of recording one reading on the window's real readouts, chart and log, without and with
// publishing it, in the same run. The publisher is connected to a real Mosquitto on 127.0.0.1
// and has sent and had acknowledged everything before each reading, as at 50 readings a second;
// the clock stops while it catches up. CPU time is that of the calling (window's) thread: the
// publisher's network thread and the broker are measured by publish_pace.
#include "bench/PublishBench.h"
#include "publish/Publisher.h"
#include "tests/publish/BrokerProcess.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

std::unique_ptr<publish_test::BrokerProcess> g_broker;

void WaitUntilIdle(const publish::Publisher& publisher, benchmark::State& bench) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (publisher.counts().waiting != 0) {
        if (std::chrono::steady_clock::now() > until) {
            bench.SkipWithError("the broker did not acknowledge in time");
            return;
        }
        std::this_thread::yield();
    }
}

void RecordReading(benchmark::State& bench) {
    const bool publishing = bench.range(0) != 0;
    RealWindow window;
    window.hold(1000);
    std::optional<publish::Publisher> publisher;
    if (publishing) {
        publish::PublisherOptions options;
        options.broker.host = "127.0.0.1";
        options.broker.port = g_broker->port();
        options.broker.topic = "plant/line1/distance";
        publisher.emplace(options, [&](const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
        });
        publisher->publish(535.0f);
        WaitUntilIdle(*publisher, bench);
    }
    for (auto _ : bench) {
        window.record(535.0f);
        if (publisher) publisher->publish(535.0f);
        bench.PauseTiming();
        if (publisher) WaitUntilIdle(*publisher, bench);
        bench.ResumeTiming();
    }
    if (publisher && publisher->stop() != 0) bench.SkipWithError("readings left unacknowledged");
    bench.SetLabel(publishing ? "record + publish" : "record only");
}

} // namespace

BENCHMARK(RecordReading)
    ->ArgName("publish")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    g_broker = std::make_unique<publish_test::BrokerProcess>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_broker.reset();
    return 0;
}
