#include "publish/BacklogPace.h"

#include <gtest/gtest.h>

namespace {

using publish::BacklogPace;
using namespace std::chrono_literals;

// How many readings the pace lets go from `start` to `end`, asked every millisecond.
int TakenBetween(BacklogPace& pace, BacklogPace::Clock::time_point start,
                 BacklogPace::Clock::time_point end) {
    int taken = 0;
    for (auto now = start; now < end; now += 1ms)
        while (pace.take(now))
            ++taken;
    return taken;
}

TEST(BacklogPace, ABacklogGoesAtTheExtraRateAfterASmallBurst) {
    const BacklogPace::Clock::time_point start{};
    BacklogPace pace(250.0, start);
    // The burst, then 250 a second.
    // (Give or take one: the credit adds up in floating point.)
    EXPECT_NEAR(TakenBetween(pace, start, start + 10s), 50 + 2500, 1);
    // A long quiet stretch earns no more than the same small burst.
    const auto later = start + 1h;
    EXPECT_EQ(TakenBetween(pace, later, later + 1ms), 50);
    EXPECT_FALSE(pace.take(later + 1ms));
    EXPECT_EQ(pace.untilNext(later + 1ms), 4ms - 1ms);
    EXPECT_TRUE(pace.take(later + 4ms));
}

TEST(BacklogPace, LiveReadingsGoAtOnceOnTopOfTheBacklog) {
    const BacklogPace::Clock::time_point start{};
    BacklogPace pace(250.0, start);
    TakenBetween(pace, start, start + 1ms); // spend the burst
    int taken = 0;
    // 200 live readings a second for 4 s, each asked for at once, beside the backlog.
    for (auto now = start + 1ms; now < start + 4s + 1ms; now += 5ms) {
        pace.arrived();
        while (pace.take(now))
            ++taken;
    }
    EXPECT_NEAR(taken, 800 + 1000, 1);
    EXPECT_LE(pace.untilNext(start + 4s + 1ms), 4ms);
    pace.arrived();
    EXPECT_EQ(pace.untilNext(start + 4s + 1ms), 0ms);
    // Readings that came before a connection was lost wait with the backlog.
    for (int i = 0; i < 100; ++i)
        pace.arrived();
    pace.connectionLost();
    EXPECT_LE(TakenBetween(pace, start + 4s + 1ms, start + 4s + 2ms), 1);
}

} // namespace
