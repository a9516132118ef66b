/*
 * Forwards each reading to the publisher once one is set, its taken time converted from
 * milliseconds since the epoch.
 */
#include "session/PublishSink.h"

void PublishSink::take(const Reading& reading) {
    if (!publisher_) return;
    const publish::Publisher::Clock::time_point taken{
        std::chrono::milliseconds(reading.taken.msSinceEpoch)};
    publisher_->publish(reading.value1, reading.shownSecondValue(), taken);
}
