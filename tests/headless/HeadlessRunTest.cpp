// The run with no window as a library, linked without Qt Widgets, polling for real: simulated
// readings into a log file, and a temperature sensor on a pseudo-terminal published to a real
// Mosquitto broker on 127.0.0.1.
#include "app/HeadlessRun.h"
#include "session/PublisherSetUp.h"
#include "tests/peers/ModbusSlavePeer.h"
#include "tests/publish/BrokerProcess.h"
#include "tests/publish/Subscriber.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <regex>

using namespace std::chrono_literals;

namespace {

// The event loop runs until `done` holds or `limit` has passed; the run's timer ticks in it.
template <typename Done> bool RunUntil(Done done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

CommandLine NoWindow(const std::string& port, const char* period) {
    CommandLine options;
    options.next = CommandLine::Next::RunWithoutWindow;
    options.port = QString::fromStdString(port);
    options.period = QString::fromLatin1(period);
    return options;
}

QStringList LinesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

class HeadlessRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "headless_run_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        // The journal folder of a test run, never the user's.
        QStandardPaths::setTestModeEnabled(true);
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(HeadlessRunTest, SimulatedReadingsForTwoSecondsGoToTheLogFile) {
    CommandLine options = NoWindow("COM0", "0.05");
    options.logFile = folder.filePath(QStringLiteral("service.csv"));
    {
        HeadlessRun run(options, nullptr);
        run.start();
        RunUntil([] { return false; }, 2s);
        run.stop();
    }
    const QStringList lines = LinesOf(options.logFile);
    ASSERT_FALSE(lines.isEmpty());
    // The simulator's fixed sequence: 20.1, 28.1, 22.1, ...
    const char* first[] = {"20.1", "28.1", "22.1"};
    static const std::regex line(R"(\d\d:\d\d:\d\d,\d\d\.1)");
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i].toStdString(), line)) << lines[i].toStdString();
        if (i < 3) {
            EXPECT_TRUE(lines[i].endsWith(QLatin1String(first[i]))) << lines[i].toStdString();
        }
    }
}

// The second value reaches the broker beside the first, as the window's readout shows it.
TEST_F(HeadlessRunTest, ATemperatureRunPublishesTheSecondValue) {
    publish_test::BrokerProcess broker;
    const std::string topic = "plant/line1/temperature";
    publish_test::Subscriber subscriber(broker.port(), topic);
    peers::ModbusSlavePeer sensor;
    sensor.setRegisters(235, 250); // 23.5 °C and 25.0 °C, in tenths

    CommandLine options = NoWindow(sensor.devicePath(), "0.05");
    options.logFile = folder.filePath(QStringLiteral("service.csv"));
    PublishingAsked asked;
    asked.broker =
        publish::ParseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/" + topic);
    HeadlessRun run(
        options, MakePublisher(asked, protocol::SensorType::Temperature, [](const std::string&) {}),
        protocol::SensorType::Temperature);
    run.start();
    ASSERT_TRUE(RunUntil([&] { return subscriber.messagesOn(topic).size() >= 3; }, 20s));
    run.stop();

    static const std::regex form(
        R"(\{"time":"[^"]+","run":"[^"]+","sample":\d+,"value":23\.5,"value2":25\.0,"unit":"°C"\})");
    for (const auto& message : subscriber.messagesOn(topic))
        EXPECT_TRUE(std::regex_match(message.payload, form)) << message.payload;
    EXPECT_TRUE(LinesOf(options.logFile).first().endsWith(QLatin1String(",23.5")))
        << "the log keeps the first value only";
}
