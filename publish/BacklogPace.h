#pragma once

#include <chrono>

namespace publish {

// Readings a second that a backlog drains at beyond the live rate, unless told otherwise.
inline constexpr double kDefaultBacklogRate = 250.0;

// How fast readings may go to the broker: every reading that arrives while connected may go at
// once (the live rate), and on top of that `extraPerSecond` of those held over from an outage.
// A backlog that went out in one burst would overflow the broker's queue for each subscriber
// (1,000 messages in a stock Mosquitto), which then drops messages even for a subscriber that
// keeps up; paced, it drains steadily.
class BacklogPace {
public:
    using Clock = std::chrono::steady_clock;

    BacklogPace(double extraPerSecond, Clock::time_point now);

    // A reading arrived while connected: it may go at once, whatever waits before it.
    void arrived() { ++liveCredit_; }
    // The connection is gone: what arrived and did not go is a backlog now.
    void connectionLost() { liveCredit_ = 0.0; }
    // Whether one more reading may go now; if so, it is counted as gone.
    bool take(Clock::time_point now);
    // How long until take() can next say yes.
    Clock::duration untilNext(Clock::time_point now);

private:
    void refill(Clock::time_point now);

    double extraPerSecond_;
    double extraCredit_;
    double liveCredit_ = 0.0;
    Clock::time_point at_;
};

} // namespace publish
