#include "session/KeptUtcOffset.h"
#include "session/LocalMoment.h"
#include "session/PeriodRule.h"
#include "session/PortPolicy.h"

#include "acquisition/serial/SerialPort.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The command line's period: '.' or the locale's separator; the window's field then gets it in
// the locale's form, so the port button, which reads only that form, takes it.
TEST(PeriodRule, EitherSeparatorOnTheCommandLineTheLocaleFormInTheField) {
    struct Case {
        const char* text;
        char locale;
        std::uint32_t interval; // 0: refused
        const char* inField;
    };
    const Case cases[] = {
        {"0.5", '.', 500, "0.5"},     {"0.5", ',', 500, "0,5"}, {"0,5", ',', 500, "0,5"},
        {"2", ',', 2000, "2"},        {"0,5", '.', 0, "0,5"},   {"abc", ',', 0, "abc"},
        {"0.0005", ',', 0, "0.0005"}, // no whole millisecond: left for the button's own words
        {"0.001", ',', 1, "0,001"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.text) + " with '" + c.locale + "'";
        if (c.interval == 0)
            EXPECT_THROW(PeriodInterval(c.text, c.locale), std::runtime_error) << label;
        else
            EXPECT_EQ(PeriodInterval(c.text, c.locale), c.interval) << label;
        EXPECT_EQ(PeriodInLocaleForm(QString::fromLatin1(c.text), c.locale),
                  QString::fromLatin1(c.inField))
            << label;
    }
}

TEST(LocalMoment, TimeOfDayFollowsTheMomentsOwnOffset) {
    struct Case {
        std::int64_t ms;
        int offset;
        const char* time;
    };
    const Case cases[] = {
        {0, 0, "00:00:00.000"},
        {0, 8 * 3600, "08:00:00.000"},
        {86'399'999, 0, "23:59:59.999"},
        {3'600'000, -2 * 3600, "23:00:00.000"}, // the day before, west of UTC
        {-1, 0, "23:59:59.999"},                // before the epoch
        {1'765'534'502'250, 5 * 3600 + 1800, "15:45:02.250"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeOfDay({c.ms, c.offset}).toString(QStringLiteral("HH:mm:ss.zzz")),
                  QString::fromLatin1(c.time))
            << c.ms << " at " << c.offset;
}

TEST(LocalMoment, NowCarriesTheLocalOffset) {
    const Moment now = LocalMoment();
    EXPECT_EQ(now.utcOffsetSeconds,
              QDateTime::fromMSecsSinceEpoch(now.msSinceEpoch).offsetFromUtc());
}

// A zone that goes from +1 h to +2 h at 10 s, as daylight saving does: every moment gets the
// offset the zone gives it, the change included to the millisecond, while a steady second is
// looked up only at its ends.
TEST(KeptUtcOffset, EveryMomentGetsItsZonesOffsetWithFewLookups) {
    constexpr std::int64_t kChange = 10'000;
    const auto zone = [](std::int64_t ms) { return ms < kChange ? 3600 : 7200; };
    int lookups = 0;
    KeptUtcOffset kept([&](std::int64_t ms) {
        ++lookups;
        return zone(ms);
    });

    for (std::int64_t ms = 0; ms < 2000; ++ms) ASSERT_EQ(kept.at(ms), zone(ms)) << ms;
    EXPECT_LE(lookups, 4) << "a reading a millisecond, over two steady seconds";

    const std::int64_t moments[] = {
        8'999, 9'000, 9'500, 9'999, kChange, kChange + 1, 10'999, 11'000, 12'500,
        5'000,  // the clock set back
        9'999,  // and across the change again
        kChange,
    };
    for (std::int64_t ms : moments) EXPECT_EQ(kept.at(ms), zone(ms)) << ms;
}

TEST(PortPolicy, OnlyExactlyCom0Simulates) {
    EXPECT_TRUE(IsSimulationPort("COM0"));
    for (const char* name : {"com0", " COM0", "COM0 ", "COM00", ""})
        EXPECT_FALSE(IsSimulationPort(name)) << '"' << name << '"';
}

TEST(PortPolicy, AFailedOpenIsOneLineWithItsReason) {
    EXPECT_EQ(
        PortOpenFailureLine(PortOpenFailed("Cannot open device /dev/ttyUSB9", "no such device")),
        "串口打开失败: Cannot open device /dev/ttyUSB9 (no such device)");
    EXPECT_EQ(PortOpenFailureLine(std::runtime_error("bad period")), "串口打开失败: bad period");
}
