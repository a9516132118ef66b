// The publisher of a build without an MQTT client library or TLS: no publisher can be made, so
// the rest of the program is the same with or without one. The command line refuses the
// publishing options before any of this is reached.
#include "publish/Publisher.h"
#include "publish/PublishingBuiltIn.h"
#include "publish/TlsFiles.h"

#include <stdexcept>

namespace publish {

bool PublishingBuiltIn() {
    return false;
}

void CheckTlsFiles(const TlsFiles&) {
    throw std::invalid_argument(kPublishingNotBuiltIn);
}

class Publisher::Session {};

Publisher::Publisher(PublisherOptions, TroubleReport) {
    throw std::invalid_argument(kPublishingNotBuiltIn);
}

Publisher::~Publisher() = default;

void Publisher::publish(float, std::optional<float>, Clock::time_point) {}

void Publisher::replay(const Reading&) {}

std::int64_t Publisher::runStartedMs() const {
    return 0;
}

std::size_t Publisher::stop(std::chrono::milliseconds) {
    return 0;
}

PublisherCounts Publisher::counts() const {
    return {};
}

} // namespace publish
