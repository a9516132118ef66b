#include "datalog/LogLine.h"
#include "numbers/DecimalSeparator.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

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

TEST(DecimalSeparator, OneAsciiCharacterElseFullStop) {
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::Chinese, QLocale::China)), '.');
    // Arabic uses U+066B, which no log line can carry.
    EXPECT_EQ(numbers::DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), '.');
}

} // namespace
