// A broker that is not there: a publisher is given a reading every PERIOD seconds for SECONDS,
// against a port of 127.0.0.1 that nothing listens on, with its default back-off. Prints the CPU
// of this whole process (the caller and the publisher's network thread) as a share of one core,
// for mqtt://, and for mqtts:// with the system's CAs and with a CA file.
//
//   publish_absent [SECONDS [PERIOD]]     defaults: 60 1
#include "bench/PublishBench.h"
#include "publish/Publisher.h"
#include "tests/publish/BrokerProcess.h"
#include "tests/publish/TestCertificates.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Variant {
    const char* name;
    bool tls;
    bool caFile;
};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double period = argc > 2 ? std::atof(argv[2]) : 1.0;
    const publish_test::TestCertificates certificates;

    std::printf("nothing listening; a reading every %.3f s for %.0f s; default back-off\n", period,
                seconds);
    std::printf("%-26s %10s %10s %12s\n", "scheme", "CPU ms", "% of core", "attempts");
    for (const Variant& variant :
         {Variant{"mqtt://", false, false}, Variant{"mqtts://, system CAs", true, false},
          Variant{"mqtts://, CA file", true, true}}) {
        publish::PublisherOptions options;
        options.broker.host = "127.0.0.1";
        options.broker.port = publish_test::FreePort();
        options.broker.topic = "plant/line1/distance";
        options.broker.tls = variant.tls;
        if (variant.caFile) options.tls.caFile = certificates.broker().caFile;
        std::string said;
        const auto before = ProcessCpu();
        publish::Publisher publisher(options, [&said](const std::string& message) {
            if (said.empty()) said = message;
        });
        const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(period));
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(seconds));
        for (auto next = std::chrono::steady_clock::now(); next < end; next += step) {
            std::this_thread::sleep_until(next);
            publisher.publish(20.1f);
        }
        const auto cpu = ProcessCpu() - before;
        const std::uint64_t attempts = publisher.counts().connectAttempts;
        publisher.stop(std::chrono::milliseconds(0));
        std::printf("%-26s %10.1f %10.2f %12llu\n", variant.name, cpu.count() / 1000.0,
                    100.0 * static_cast<double>(cpu.count()) / (seconds * 1e6),
                    static_cast<unsigned long long>(attempts));
        std::printf("  said: %s\n", said.substr(0, said.find('\n')).c_str());
        std::fflush(stdout);
    }
    return 0;
}
