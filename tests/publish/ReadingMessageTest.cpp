#include "publish/ReadingMessage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <time.h>

using protocol::SensorType;
using publish::Reading;

namespace {

// 2026-12-12T02:15:02.250Z
constexpr std::int64_t kMoment = 1797041702250;
constexpr int kChinaStandardTime = 8 * 3600;

struct TimeCase {
    std::int64_t ms;
    int offset;
    const char* text;
};

TEST(ReadingMessage, TimeIsLocalWithItsOffsetToTheMillisecond) {
    const TimeCase table[] = {
        {kMoment, kChinaStandardTime, "2026-12-12T10:15:02.250+08:00"},
        {kMoment, 0, "2026-12-12T02:15:02.250+00:00"},
        {kMoment, 5 * 3600 + 45 * 60, "2026-12-12T08:00:02.250+05:45"},
        // Back across midnight and a year's end, with a half-hour offset west of UTC.
        {1798765200005, -(3 * 3600 + 30 * 60), "2026-12-31T21:30:00.005-03:30"},
        {1835481599999, 0, "2028-02-29T23:59:59.999+00:00"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
    };
    for (const TimeCase& row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(publish::IsoTimestamp(row.ms, row.offset), row.text);
    }
}

TEST(ReadingMessage, LocalOffsetFollowsTheMachinesZoneAndItsSummerTime) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    EXPECT_EQ(publish::LocalUtcOffsetSeconds(kMoment), 3600);       // December
    EXPECT_EQ(publish::LocalUtcOffsetSeconds(1782086400000), 7200); // June 2026
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    EXPECT_EQ(publish::LocalUtcOffsetSeconds(kMoment), 5 * 3600 + 30 * 60);
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

struct MessageCase {
    SensorType sensor;
    float value;
    std::optional<float> value2;
    const char* numbers; // what follows "sample":41 up to the unit
    const char* unit;
};

TEST(ReadingMessage, ValuesAreTheLogLinesNumbersAndOnlyTheTemperatureSensorHasValue2) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const MessageCase table[] = {
        {SensorType::Distance, 535.0f, std::nullopt, R"("value":535.0)", "mm"},
        {SensorType::Distance, 60000.0f, std::nullopt, R"("value":60000.0)", "mm"},
        {SensorType::Distance, -5534.0f, std::nullopt, R"("value":-5534.0)", "mm"},
        {SensorType::Distance, 0.0f, std::nullopt, R"("value":0.0)", "mm"},
        // Half away from zero on the float's exact value: 0.25 and 2.45f (2.4500000477) go
        // up, 0.35f (0.3499999940) stays down, where printf would round 0.25 to 0.2.
        {SensorType::Distance, 0.25f, std::nullopt, R"("value":0.3)", "mm"},
        {SensorType::Distance, -0.25f, std::nullopt, R"("value":-0.3)", "mm"},
        {SensorType::Distance, 2.45f, std::nullopt, R"("value":2.5)", "mm"},
        {SensorType::Distance, 0.35f, std::nullopt, R"("value":0.3)", "mm"},
        {SensorType::Distance, -0.04f, std::nullopt, R"("value":0.0)", "mm"},
        {SensorType::Distance, 535.0f, 21.0f, R"("value":535.0)", "mm"},
        {SensorType::Temperature, 23.5f, 21.0f, R"("value":23.5,"value2":21.0)", "\u00B0C"},
        {SensorType::Temperature, -553.4f, -0.1f, R"("value":-553.4,"value2":-0.1)", "\u00B0C"},
        {SensorType::Temperature, 23.5f, std::nullopt, R"("value":23.5)", "\u00B0C"},
        {SensorType::Distance, nan, std::nullopt, R"("value":null)", "mm"},
        {SensorType::Temperature, 20.0f, -infinity, R"("value":20.0,"value2":null)", "\u00B0C"},
    };
    for (const MessageCase& row : table) {
        const std::string expected = std::string(R"({"time":"2026-12-12T10:15:02.250+08:00",)") +
                                     R"("run":"2026-12-12T09:00:00.125+08:00","sample":41,)" +
                                     row.numbers + R"(,"unit":")" + row.unit + R"("})";
        SCOPED_TRACE(expected);
        const std::string json =
            publish::ReadingMessage(Reading{41, kMoment, row.value, row.value2}, row.sensor,
                                    kChinaStandardTime, "2026-12-12T09:00:00.125+08:00");
        EXPECT_EQ(json, expected);
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "not JSON";
        EXPECT_EQ(document.object().value("unit").toString().toStdString(), row.unit);
    }
}

TEST(ReadingMessage, SampleNumbersUseTheirFullRange) {
    const std::string json =
        publish::ReadingMessage(Reading{18446744073709551615u, kMoment, 1.0f, std::nullopt},
                                SensorType::Distance, 0, "2026-12-12T02:15:02.250+00:00");
    EXPECT_NE(json.find(R"("sample":18446744073709551615,)"), std::string::npos) << json;
}

} // namespace
