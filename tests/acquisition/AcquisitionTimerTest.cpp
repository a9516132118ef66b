#include "acquisition/AcquisitionTimer.h"

#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Real Qt timers; every start is recorded so restarts can be seen without timing.
struct StartRecorder {
    std::vector<int> starts;
    AcquisitionTimer::TimerSource source() {
        return [this](QObject& owner, int intervalMs) {
            starts.push_back(intervalMs);
            return AcquisitionTimer::StartPreciseTimer(owner, intervalMs);
        };
    }
};

// Steps: "on", "off", or an interval in ms.
void RunSteps(AcquisitionTimer& timer, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        if (step == "on")
            timer.setEnabled(true);
        else if (step == "off")
            timer.setEnabled(false);
        else
            timer.setInterval(static_cast<std::uint32_t>(std::stoul(step)));
    }
}

template <typename T> std::string Show(const std::vector<T>& items) {
    std::ostringstream out;
    out << '[';
    for (const T& item : items)
        out << ' ' << item;
    out << " ]";
    return out.str();
}

// Processes events until `count` ticks came; the deadline only guards a broken timer.
bool WaitForTicks(const int& ticks, int count) {
    QDeadlineTimer deadline(10000);
    while (ticks < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return ticks >= count;
}

class AcquisitionTimerTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication<QCoreApplication>(); }
};

} // namespace

TEST_F(AcquisitionTimerTest, StartsDisabledAtOneSecond) {
    StartRecorder recorder;
    AcquisitionTimer timer(recorder.source());
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 1000u);
    EXPECT_FALSE(timer.isTicking());
    EXPECT_TRUE(recorder.starts.empty());
}

TEST_F(AcquisitionTimerTest, RestartsOnlyOnRealChanges) {
    struct Case {
        std::vector<std::string> steps;
        std::vector<int> starts; // the count restarts at each of these, with this interval
        bool ticking;
    };
    const std::vector<Case> cases = {
        {{"on"}, {1000}, true},
        {{"on", "on"}, {1000}, true},
        {{"on", "1000"}, {1000}, true},
        {{"on", "500"}, {1000, 500}, true},
        {{"on", "500", "500"}, {1000, 500}, true},
        {{"500", "on"}, {500}, true},
        {{"500", "off", "on"}, {500}, true},
        {{"on", "off", "on"}, {1000, 1000}, true},
        {{"on", "off", "300"}, {1000}, false},
        {{"off"}, {}, false},
        {{"0", "on"}, {}, false},
        {{"on", "0"}, {1000}, false},
        {{"on", "0", "0", "20"}, {1000, 20}, true},
        {{"4294967295", "on"}, {INT_MAX}, true},
    };
    for (const Case& c : cases) {
        StartRecorder recorder;
        AcquisitionTimer timer(recorder.source());
        RunSteps(timer, c.steps);
        EXPECT_EQ(recorder.starts, c.starts) << "steps " << Show(c.steps) << " expected starts "
                                             << Show(c.starts) << " got " << Show(recorder.starts);
        EXPECT_EQ(timer.isTicking(), c.ticking) << "steps " << Show(c.steps);
    }
}

TEST_F(AcquisitionTimerTest, TicksOnTheEventLoopUntilDisabled) {
    AcquisitionTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &AcquisitionTimer::tick, [&] { ++ticks; });
    timer.setInterval(5);
    timer.setEnabled(true);
    ASSERT_TRUE(WaitForTicks(ticks, 3));

    timer.setEnabled(false);
    const int ticksWhenDisabled = ticks;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ticks, ticksWhenDisabled);
}

TEST_F(AcquisitionTimerTest, IntervalZeroNeverTicks) {
    AcquisitionTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &AcquisitionTimer::tick, [&] { ++ticks; });
    timer.setInterval(0);
    timer.setEnabled(true);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_FALSE(timer.isTicking());
}

// A modal dialog runs a nested event loop; acquisition goes on under it.
TEST_F(AcquisitionTimerTest, TicksWhileANestedLoopRuns) {
    AcquisitionTimer timer;
    QEventLoop modal;
    int ticks = 0;
    QObject::connect(&timer, &AcquisitionTimer::tick, [&] {
        if (++ticks == 3) modal.quit();
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    QTimer::singleShot(10000, &modal, &QEventLoop::quit); // guards a broken timer only
    modal.exec();
    EXPECT_GE(ticks, 3);
}

// A tick whose handler opens a modal box (an error message) does not stop the ticks.
TEST_F(AcquisitionTimerTest, TicksWhileATicksOwnHandlerWaits) {
    AcquisitionTimer timer;
    QEventLoop modal;
    int ticks = 0;
    int ticksUnderTheBox = 0;
    bool boxOpen = false;
    QObject::connect(&timer, &AcquisitionTimer::tick, [&] {
        ++ticks;
        if (boxOpen) {
            if (++ticksUnderTheBox == 3) modal.quit();
            return;
        }
        if (ticks == 1) {
            boxOpen = true;
            QTimer::singleShot(10000, &modal, &QEventLoop::quit); // guards a broken timer only
            modal.exec();
            boxOpen = false;
        }
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    ASSERT_TRUE(WaitForTicks(ticks, 1));
    EXPECT_EQ(ticksUnderTheBox, 3);
}

// While an open or a save runs, no tick may come; one comes after it if any fell due, as after
// a handler that held the thread. Expiries are given here by hand; queued ticks are delivered at
// a "deliver" step and at the end.
TEST_F(AcquisitionTimerTest, HeldTicksWaitAndComeAsOneWhenReleased) {
    struct Case {
        std::vector<std::string> steps; // "hold", "release", "expire", "off", "deliver"
        int ticks;
    };
    const std::vector<Case> cases = {
        {{"hold", "release"}, 0},
        {{"hold", "expire", "expire", "expire"}, 0},
        {{"hold", "expire", "expire", "expire", "release"}, 1},
        {{"expire", "hold"}, 0}, // queued before the hold, it waits too
        {{"expire", "hold", "release"}, 1},
        {{"hold", "expire", "off", "release"}, 0},
        {{"hold", "expire", "release", "deliver", "expire"}, 2},
    };
    for (const Case& c : cases) {
        int id = 0;
        AcquisitionTimer timer([&id](QObject& owner, int intervalMs) {
            return id = AcquisitionTimer::StartPreciseTimer(owner, intervalMs);
        });
        int ticks = 0;
        QObject::connect(&timer, &AcquisitionTimer::tick, [&] { ++ticks; });
        timer.setInterval(3'600'000); // no expiry of its own while the test runs
        timer.setEnabled(true);
        for (const std::string& step : c.steps) {
            if (step == "hold") {
                timer.setHeld(true);
            } else if (step == "release") {
                timer.setHeld(false);
            } else if (step == "off") {
                timer.setEnabled(false);
            } else if (step == "deliver") {
                QCoreApplication::sendPostedEvents(&timer);
            } else {
                QTimerEvent expiry(id);
                QCoreApplication::sendEvent(&timer, &expiry);
            }
        }
        QCoreApplication::sendPostedEvents(&timer);
        EXPECT_EQ(ticks, c.ticks) << "steps " << Show(c.steps);
    }
}

// A tick that runs longer than the period (the 25 ms retry pause at a 20 ms period) leaves an
// expiry behind; delivered at once it would read the port before the request just sent could be
// answered, so it is skipped and the tick after it keeps the schedule. The period is 20 ms, but
// expiries are given by hand (the timer behind it is an hour long); a "long" tick sleeps 25 ms,
// a "boxed" one sleeps and sees an expiry under its box, which runs a tick of its own there.
TEST_F(AcquisitionTimerTest, AnExpiryLeftBehindByATickLongerThanThePeriodIsSkipped) {
    struct Case {
        std::vector<std::string> steps; // "long", "short", "boxed": an expiry, and that tick
                                        // if one comes; "hold", "release", "off", "on"
        int ticks;
    };
    const std::vector<Case> cases = {
        {{"short", "short", "short"}, 3},
        {{"long", "short", "short"}, 2},                  // the expiry right after is skipped
        {{"long", "short", "long", "short", "short"}, 3}, // and again after the next long one
        {{"boxed", "short"}, 3},                          // seen under the box: nothing left behind
        {{"long", "hold", "short", "release"}, 1},        // skipped while held too: none fell due
        {{"long", "off", "on", "short"}, 2},              // a new count owes nothing to the old one
    };
    for (const Case& c : cases) {
        int id = 0;
        AcquisitionTimer timer([&id](QObject& owner, int) {
            return id = AcquisitionTimer::StartPreciseTimer(owner, 3'600'000);
        });
        const auto expire = [&] {
            QTimerEvent expiry(id);
            QCoreApplication::sendEvent(&timer, &expiry);
            QCoreApplication::sendPostedEvents(&timer);
        };
        int ticks = 0;
        std::string kind;
        QObject::connect(&timer, &AcquisitionTimer::tick, [&] {
            ++ticks;
            const std::string thisTick = std::exchange(kind, "short");
            if (thisTick == "short") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (thisTick == "boxed") expire();
        });
        timer.setInterval(20);
        timer.setEnabled(true);
        for (const std::string& step : c.steps) {
            if (step == "hold") {
                timer.setHeld(true);
            } else if (step == "release") {
                timer.setHeld(false);
                QCoreApplication::sendPostedEvents(&timer);
            } else if (step == "off") {
                timer.setEnabled(false);
            } else if (step == "on") {
                timer.setEnabled(true);
            } else {
                kind = step;
                expire();
            }
        }
        EXPECT_EQ(ticks, c.ticks) << "steps " << Show(c.steps);
    }
}

TEST_F(AcquisitionTimerTest, NoTimerAvailable) {
    int attempts = 0;
    AcquisitionTimer timer([&](QObject&, int) {
        ++attempts;
        return 0;
    });
    const auto expectNoTimer = [](auto&& action, const char* what) {
        try {
            action();
            ADD_FAILURE() << what << ": no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Not enough timers available") << what;
        }
    };

    timer.setInterval(200); // disabled: no timer is needed yet
    EXPECT_EQ(attempts, 0);
    expectNoTimer([&] { timer.setEnabled(true); }, "enable");
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 200u);
    EXPECT_FALSE(timer.isTicking());

    expectNoTimer([&] { timer.setInterval(300); }, "new interval while enabled");
    EXPECT_EQ(timer.interval(), 300u);
    // Pressing the button again with the same period asks again, and is told again.
    expectNoTimer([&] { timer.setEnabled(true); }, "enable again");
    EXPECT_NO_THROW(timer.setInterval(0)); // no ticks wanted, no timer needed
    EXPECT_NO_THROW(timer.setEnabled(true));
    EXPECT_NO_THROW(timer.setEnabled(false));
    EXPECT_EQ(attempts, 3);
}
