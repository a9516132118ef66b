#include "publish/ReadingMessage.h"

#include "numbers/NumberText.h"

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace publish {
namespace {

std::string JsonNumber(float value) {
    if (!std::isfinite(value)) return "null";
    return numbers::FormatOneDecimal(static_cast<double>(value), '.');
}

} // namespace

const char* UnitOf(protocol::SensorType sensor) {
    return sensor == protocol::SensorType::Temperature ? "\u00B0C" : "mm";
}

std::string IsoTimestamp(std::int64_t msSinceEpoch, int utcOffsetSeconds) {
    using namespace std::chrono;
    const sys_time<milliseconds> local{milliseconds(msSinceEpoch) + seconds(utcOffsetSeconds)};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{local - day};
    const int offsetMinutes = std::abs(utcOffsetSeconds) / 60;

    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()), utcOffsetSeconds < 0 ? '-' : '+',
                  offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

int LocalUtcOffsetSeconds(std::int64_t msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).offsetFromUtc();
}

std::string ReadingMessage(const Reading& reading, protocol::SensorType sensor,
                           int utcOffsetSeconds, std::string_view runTime) {
    std::string json;
    json.reserve(150);
    json += "{\"time\":\"";
    json += IsoTimestamp(reading.msSinceEpoch, utcOffsetSeconds);
    json += "\",\"run\":\"";
    json += runTime;
    json += "\",\"sample\":";
    json += std::to_string(reading.sample);
    json += ",\"value\":";
    json += JsonNumber(reading.value);
    if (sensor == protocol::SensorType::Temperature && reading.value2) {
        json += ",\"value2\":";
        json += JsonNumber(*reading.value2);
    }
    json += ",\"unit\":\"";
    json += UnitOf(sensor);
    json += "\"}";
    return json;
}

} // namespace publish
