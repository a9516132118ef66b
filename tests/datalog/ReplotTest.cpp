#include "datalog/Replot.h"
#include "datalog/LogLine.h"
#include "tests/datalog/WholeLogFiles.h"
#include "tests/support/FakeLogText.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<double, double>>;

class ReplotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QCoreApplication>(); }

    // Replots `text` as the log's text; the error message, or "" when it went through.
    std::string replot(const QString& text, char separator = '.') {
        log.replaceText(text);
        try {
            datalog::ReplotLog(log, separator, sampleCounter, addPoint);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    QString pathOf(const QString& name) const { return dir.filePath(name); }

    FakeLogText log;
    std::uint64_t sampleCounter = 42;
    Points points;
    std::function<void(double, double)> addPoint = [this](double x, double y) {
        points.emplace_back(x, y);
    };
    QTemporaryDir dir;
};

struct ReplotCase {
    QString text;
    char separator;
    Points points;
    std::string error;
};

double single(double value) {
    return static_cast<double>(static_cast<float>(value));
}

TEST_F(ReplotTest, PlotsEachCommaLineInOrderUntilAValueFails) {
    const ReplotCase cases[] = {
        {"09:05:07,535.0\n09:05:08,-534.0\n", '.', {{0, 535}, {1, -534}}, ""},
        {"no comma\nanywhere", '.', {}, ""},
        {"", '.', {}, ""},
        {"caption\n09:05:07,535.0\nnote\n09:05:08,20.1", '.', {{0, 535}, {1, single(20.1)}}, ""},
        {"time,value\n09:05:07,535.0\n", '.', {}, "'value' is not a valid floating point value"},
        {"09:05:07,535.0\n09:05:08,\n09:05:09,1.0",
         '.',
         {{0, 535}},
         "'' is not a valid floating point value"},
        {"09:05:07, 535.0 ", '.', {{0, 535}}, ""},
        {"09:05:07,\t535.0", '.', {}, "'\t535.0' is not a valid floating point value"},
        {"09:05:07,12345678901", '.', {{0, single(12345678901.0)}}, ""},
        {"09:05:07,535.0,7", '.', {}, "'535.0,7' is not a valid floating point value"},
        {"09:05:07,1234567890123,7",
         '.',
         {},
         "'1234567890123,7' is not a valid floating point value"},
        {"09:05:07,535,0", ',', {{0, 535}}, ""},
        {"09:05:07,535.0", ',', {}, "'535.0' is not a valid floating point value"},
        {"09:05:07,1.5\n09:05:08,1e39", '.', {{0, 1.5}}, "Floating point overflow"},
        {"09:05:07,五百", '.', {}, "'五百' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        points.clear();
        sampleCounter = 42;
        const std::string error = replot(c.text, c.separator);
        const std::string input = "log: " + c.text.toStdString() + " separator: " + c.separator;
        EXPECT_EQ(error, c.error) << input;
        EXPECT_EQ(points, c.points) << input;
        EXPECT_EQ(sampleCounter, c.points.size()) << input;
    }
}

TEST_F(ReplotTest, CounterGoesOnPast65535) {
    QString text;
    for (int i = 0; i < 70000; ++i)
        text += QStringLiteral("09:05:07,%1.0\n").arg(i % 1000);
    EXPECT_EQ(replot(text), "");
    ASSERT_EQ(points.size(), 70000u);
    EXPECT_EQ(points[65536], (std::pair<double, double>{65536, 536}));
    EXPECT_EQ(points.back(), (std::pair<double, double>{69999, 999}));
    EXPECT_EQ(sampleCounter, 70000u);
}

TEST_F(ReplotTest, SavedLogReopensToTheSameValues) {
    const float values[] = {535.0f, -534.0f, 20.1f, 0.5f, -0.1f, 28.1f};
    QTime time(23, 59, 58);
    for (const float value : values) {
        datalog::AppendLogLine(log, value, '.', time);
        time = time.addSecs(1);
    }
    datalog::SaveLogFile(log.wholeText(), pathOf("log.csv"));

    FakeLogText reopened;
    datalog::OpenLogFile(reopened, pathOf("log.csv"), '.', sampleCounter, addPoint);
    EXPECT_EQ(reopened.wholeText(), log.wholeText());
    EXPECT_FALSE(reopened.isModified());
    ASSERT_EQ(points.size(), std::size(values));
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i], (std::pair<double, double>(static_cast<double>(i), values[i])))
            << "line " << i;
}

TEST_F(ReplotTest, FilesWithLoneLineBreaksOrAZeroBytePlotTheirLines) {
    const std::pair<QByteArray, Points> files[] = {
        {"09:05:07,1.0\n09:05:08,2.0\n", {{0, 1}, {1, 2}}},
        {"09:05:07,1.0\r09:05:08,2.0", {{0, 1}, {1, 2}}},
        {QByteArray("09:05:07,1.0\r\n09:05:08,2.0\0\r\n09:05:09,3.0\r\n", 43), {{0, 1}, {1, 2}}},
    };
    for (const auto& [bytes, expected] : files) {
        WriteFileBytes(pathOf("in.csv"), bytes);
        points.clear();
        datalog::OpenLogFile(log, pathOf("in.csv"), '.', sampleCounter, addPoint);
        EXPECT_EQ(points, expected) << bytes.toPercentEncoding(":,.").constData();
    }
}

TEST_F(ReplotTest, FileThatCannotBeOpenedChangesNothing) {
    log.replaceText("09:05:07,535.0\n");
    log.appendLine("09:05:08,536.0");
    sampleCounter = 7;
    EXPECT_THROW(datalog::OpenLogFile(log, pathOf("missing.csv"), '.', sampleCounter, addPoint),
                 std::runtime_error);
    EXPECT_EQ(log.wholeText(), "09:05:07,535.0\n09:05:08,536.0\n");
    EXPECT_TRUE(log.isModified());
    EXPECT_EQ(sampleCounter, 7u);
    EXPECT_TRUE(points.empty());
}

TEST_F(ReplotTest, FailedValueKeepsTheOpenedTextAndThePointsBeforeIt) {
    WriteFileBytes(pathOf("in.csv"), "09:05:07,1.0\r\n09:05:08,x\r\n09:05:09,3.0\r\n");
    EXPECT_THROW(datalog::OpenLogFile(log, pathOf("in.csv"), '.', sampleCounter, addPoint),
                 std::runtime_error);
    EXPECT_EQ(log.wholeText(), "09:05:07,1.0\n09:05:08,x\n09:05:09,3.0\n");
    EXPECT_EQ(points, (Points{{0, 1}}));
    EXPECT_EQ(sampleCounter, 1u);
}

} // namespace
