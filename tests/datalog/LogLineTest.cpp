#include "datalog/LogLine.h"
#include "datalog/Replot.h"
#include "numbers/DecimalSeparator.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace {

struct LineCase {
    float value;
    QTime time;
    char separator;
    const char* expected;
};

TEST(LogLine, TimeCommaValueWithOneDecimal) {
    const LineCase cases[] = {
        {535.0f, QTime(9, 5, 7), '.', "09:05:07,535.0"},
        {-534.0f, QTime(23, 59, 1), '.', "23:59:01,-534.0"},
        {20.1f, QTime(10, 15, 2), '.', "10:15:02,20.1"},
        {0.25f, QTime(0, 0, 0), '.', "00:00:00,0.3"},
        {-0.05f, QTime(12, 0, 59), '.', "12:00:59,-0.1"},
        {0.5f, QTime(13, 30, 0), '.', "13:30:00,0.5"},
        {535.0f, QTime(9, 5, 7), ',', "09:05:07,535,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(datalog::LogLine(c.value, c.separator, c.time).toStdString(), c.expected)
            << "value " << c.value << " at " << c.time.toString().toStdString();
}

// Every line LogLine writes for a finite value reads back whole, to the value to one decimal.
TEST(LogLine, WrittenLinesReadBackWholeToTheirValue) {
    const std::pair<float, float> values[] = {
        {0.0f, 0.0f},    {-0.04f, 0.0f}, {535.0f, 535.0f},     {-534.0f, -534.0f},
        {20.14f, 20.1f}, {1e9f, 1e9f},   {-3.4e38f, -3.4e38f}, {0.25f, 0.3f}};
    for (const char separator : {'.', ','})
        for (const auto& [value, readBack] : values) {
            const std::string line =
                datalog::LogLine(value, separator, QTime(23, 59, 59)).toStdString();
            EXPECT_TRUE(datalog::IsWholeLogLine(line)) << line;
            EXPECT_EQ(datalog::ReplotValueOf(line, separator), readBack) << line;
        }
}

struct ReadCase {
    const char* line;
    bool hasComma;
    const char* timeOfDay;
    const char* value;
    bool whole;
};

// The fields are split at the first comma for every reader. A whole line is what the journal's
// recovery keeps of a line a crash may have cut: the written shape only, in either separator;
// the replot reads far more of a value (see ReplotTest).
TEST(LogLine, ReadBackSplitsAtTheFirstCommaAndWholeIsTheWrittenShape) {
    const ReadCase cases[] = {
        {"09:05:07,535.0", true, "09:05:07", "535.0", true},
        {"09:05:07,-534.0", true, "09:05:07", "-534.0", true},
        {"09:05:07,535,0", true, "09:05:07", "535,0", true},
        {"99:99:99,0.0", true, "99:99:99", "0.0", true},
        {"09:05:07,535", true, "09:05:07", "535", false},
        {"09:05:07,535.", true, "09:05:07", "535.", false},
        {"09:05:07,53", true, "09:05:07", "53", false},
        {"09:05:07,.5", true, "09:05:07", ".5", false},
        {"09:05:07,535.00", true, "09:05:07", "535.00", false},
        {"09:05:07,+5.0", true, "09:05:07", "+5.0", false},
        {"09:05:07,--5.0", true, "09:05:07", "--5.0", false},
        {"09:05:07, 5.0", true, "09:05:07", " 5.0", false},
        {"09:05:07,5.0,1", true, "09:05:07", "5.0,1", false},
        {"09:05:07,NAN", true, "09:05:07", "NAN", false},
        {"9:05:07,5.0", true, "9:05:07", "5.0", false},
        {"09:05:0,5.0", true, "09:05:0", "5.0", false},
        {"09-05-07,5.0", true, "09-05-07", "5.0", false},
        {"\xd9\xa0\xd9\xa9:05:07,5.0", true, "\xd9\xa0\xd9\xa9:05:07", "5.0", false},
        {",5.0", true, "", "5.0", false},
        {"time,value", true, "time", "value", false},
        {"09:05:07,", true, "09:05:07", "", false},
        {"10:15:0", false, "", "", false},
        {"", false, "", "", false},
    };
    for (const auto& c : cases) {
        const std::optional<datalog::LogLineFields> fields = datalog::ReadLogLine(c.line);
        ASSERT_EQ(fields.has_value(), c.hasComma) << c.line;
        if (fields) {
            EXPECT_EQ(fields->timeOfDay, c.timeOfDay) << c.line;
            EXPECT_EQ(fields->value, c.value) << c.line;
        }
        EXPECT_EQ(datalog::IsWholeLogLine(c.line), c.whole) << c.line;
    }
}

TEST(DecimalSeparator, OneAsciiCharacterElseFullStop) {
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::Chinese, QLocale::China)), '.');
    // Arabic uses U+066B, which no log line can carry.
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), '.');
}

} // namespace
