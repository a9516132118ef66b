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
