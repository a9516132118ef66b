#include "publish/BacklogPace.h"

#include <algorithm>

namespace publish {
namespace {

// The most held-over readings that may go at once after a quiet stretch: a small burst, far
// below a broker's queue, but enough that a slow wake-up of the network thread loses no pace.
constexpr double kLargestBurst = 50.0;

} // namespace

BacklogPace::BacklogPace(double extraPerSecond, Clock::time_point now)
    : extraPerSecond_(std::max(extraPerSecond, 1.0)), extraCredit_(kLargestBurst), at_(now) {}

void BacklogPace::refill(Clock::time_point now) {
    if (now <= at_) return;
    const double seconds = std::chrono::duration<double>(now - at_).count();
    extraCredit_ = std::min(kLargestBurst, extraCredit_ + seconds * extraPerSecond_);
    at_ = now;
}

bool BacklogPace::take(Clock::time_point now) {
    if (liveCredit_ >= 1.0) {
        liveCredit_ -= 1.0;
        return true;
    }
    refill(now);
    if (extraCredit_ < 1.0) return false;
    extraCredit_ -= 1.0;
    return true;
}

BacklogPace::Clock::duration BacklogPace::untilNext(Clock::time_point now) {
    refill(now);
    if (liveCredit_ >= 1.0 || extraCredit_ >= 1.0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>((1.0 - extraCredit_) / extraPerSecond_));
}

} // namespace publish
