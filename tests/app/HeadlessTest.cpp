// The real program with no window (--no-window), polling simulated readings and publishing them
// to a real Mosquitto broker on a free port of 127.0.0.1, as a service would run it.
#include "tests/publish/BrokerProcess.h"
#include "tests/publish/ChildProcess.h"
#include "tests/publish/Subscriber.h"
#include "tests/publish/TempFolder.h"
#include "tests/publish/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using publish_test::BrokerProcess;
using publish_test::Subscriber;
using publish_test::WaitUntil;

namespace {

constexpr const char* kTopic = "plant/line1/distance";

// The simulated readings in their fixed order: 20.1, 28.1, 22.1, 23.1, 23.1, ...
std::vector<std::string> SimulatedValues(std::size_t count) {
    std::vector<std::string> values;
    std::uint32_t state = 0;
    const auto draw = [&] {
        state = state * 134775813u + 1u;
        return static_cast<int>((std::uint64_t{state} * 10u) >> 32);
    };
    while (values.size() < count) {
        values.push_back(std::to_string(20 + draw()) + ".1");
        draw();
    }
    return values;
}

struct Published {
    std::uint64_t sample;
    std::string value;
};

std::vector<Published> ReadingsOf(const Subscriber& subscriber) {
    static const std::regex form(
        R"re(\{"time":"[^"]+","run":"[^"]+","sample":(\d+),"value":([-0-9.]+),"unit":"mm"\})re");
    std::vector<Published> readings;
    for (const auto& message : subscriber.messagesOn(kTopic)) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(message.payload, match, form)) << message.payload;
        if (!match.empty()) readings.push_back({std::stoull(match[1]), match[2]});
    }
    return readings;
}

struct PublishedOfRun {
    std::string run;
    std::uint64_t sample;
    std::string value;
};

// Each reading as it arrived, repeats included, with the run it names.
std::vector<PublishedOfRun> ReadingsWithRunOf(const Subscriber& subscriber) {
    static const std::regex form(
        R"re(\{"time":"[^"]+","run":"([^"]+)","sample":(\d+),"value":([-0-9.]+),"unit":"mm"\})re");
    std::vector<PublishedOfRun> readings;
    for (const auto& message : subscriber.messagesOn(kTopic)) {
        std::smatch match;
        if (std::regex_match(message.payload, match, form))
            readings.push_back({match[1], std::stoull(match[2]), match[3]});
    }
    return readings;
}

// The values of the log's lines, in order.
std::vector<std::string> LoggedValues(const std::string& path) {
    std::vector<std::string> values;
    std::istringstream lines(publish_test::ReadFile(path));
    static const std::regex form(R"(\d\d:\d\d:\d\d,([-0-9.]+)\r)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, form)) << line;
        if (!match.empty()) values.push_back(match[1]);
    }
    return values;
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program keeps its journal under the data folder: one of the test's own.
        ::setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);
        ::unsetenv("MQTT_USERNAME");
        ::unsetenv("MQTT_PASSWORD");
    }

    pid_t startProgram(std::uint16_t brokerPort, const std::string& period = "0.05") {
        return publish_test::Start(
            {PROGRAM, "--no-window", "--port", "COM0", "--period", period, "--log", logFile,
             "--publish", "mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/" + kTopic},
            output);
    }
    // Ends the program as a service manager would; true when it ended cleanly.
    bool terminate(pid_t program) {
        ::kill(program, SIGTERM);
        int status = 0;
        return publish_test::WaitForExit(program, 20s, &status) && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    publish_test::TempFolder folder;
    std::string logFile = folder.file("log.csv");
    std::string output = folder.file("program.out");
};

TEST_F(HeadlessTest, EveryReadingIsLoggedAndPublishedInOrder) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), std::string(kTopic) + "/#");
    Subscriber readings(broker.port(), kTopic);
    const pid_t program = startProgram(broker.port());
    ASSERT_TRUE(WaitUntil([&] { return ReadingsOf(readings).size() >= 10; }))
        << publish_test::ReadFile(output);
    ASSERT_TRUE(terminate(program)) << publish_test::ReadFile(output);

    const std::vector<std::string> logged = LoggedValues(logFile);
    ASSERT_TRUE(WaitUntil([&] { return ReadingsOf(readings).size() >= logged.size(); }));
    const std::vector<Published> published = ReadingsOf(readings);
    EXPECT_EQ(logged, SimulatedValues(logged.size())) << "the log holds the simulator's sequence";
    ASSERT_EQ(published.size(), logged.size()) << "every logged reading was published once";
    for (std::size_t i = 0; i < published.size(); ++i) {
        EXPECT_EQ(published[i].sample, i + 1);
        EXPECT_EQ(published[i].value, logged[i]);
    }
    const auto status = subscriber.messagesOn(std::string(kTopic) + "/status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front().payload, "online");
    EXPECT_EQ(status.back().payload, "offline") << "a clean stop says so";
}

// The broker (with persistence) stopped with SIGTERM for a few seconds mid-run and started
// again; a subscriber that keeps its session gets every sample in the end, in order.
TEST_F(HeadlessTest, ABrokerRestartLosesNoReading) {
    publish_test::BrokerSettings persistent;
    persistent.persistence = true;
    BrokerProcess broker(persistent);
    Subscriber readings(broker.port(), kTopic, "historian", true);
    const pid_t program = startProgram(broker.port());
    ASSERT_TRUE(WaitUntil([&] { return ReadingsOf(readings).size() >= 10; }));
    broker.terminate();
    std::this_thread::sleep_for(3s); // readings go on meanwhile, queued
    broker.start();
    ASSERT_TRUE(WaitUntil([&] { return ReadingsOf(readings).size() >= 100; }));
    ASSERT_TRUE(terminate(program)) << publish_test::ReadFile(output);

    const std::size_t logged = LoggedValues(logFile).size();
    ASSERT_TRUE(WaitUntil([&] {
        const auto published = ReadingsOf(readings);
        return !published.empty() && published.back().sample >= logged;
    })) << "published "
        << ReadingsOf(readings).size() << " of " << logged;
    // A reading sent again after the restart may come twice (QoS 1), never out of order.
    std::uint64_t expected = 1;
    for (const Published& reading : ReadingsOf(readings)) {
        if (reading.sample == expected - 1) continue;
        ASSERT_EQ(reading.sample, expected) << "a sample is missing or out of order";
        ++expected;
    }
    EXPECT_EQ(expected - 1, logged);
}

// Killed while the broker is away, the run's unacknowledged readings are published by the next
// start, under their own run and sample, before any of its own.
TEST_F(HeadlessTest, ReadingsUnacknowledgedAtAKillArePublishedByTheNextRunFirst) {
    publish_test::BrokerSettings persistent;
    persistent.persistence = true;
    BrokerProcess broker(persistent);
    Subscriber readings(broker.port(), kTopic, "historian", true);
    const pid_t killed = startProgram(broker.port());
    ASSERT_TRUE(WaitUntil([&] { return ReadingsOf(readings).size() >= 5; }))
        << publish_test::ReadFile(output);
    broker.terminate();
    const std::size_t loggedAtOutage = LoggedValues(logFile).size();
    ASSERT_TRUE(WaitUntil([&] { return LoggedValues(logFile).size() >= loggedAtOutage + 30; }));
    ::kill(killed, SIGKILL);
    ASSERT_TRUE(publish_test::WaitForExit(killed, 20s));
    const std::size_t loggedAtKill = LoggedValues(logFile).size();

    broker.start();
    const std::string killedRun = ReadingsWithRunOf(readings).front().run;
    const pid_t next = startProgram(broker.port());
    const auto nextRunHasBegun = [&] {
        for (const PublishedOfRun& reading : ReadingsWithRunOf(readings))
            if (reading.run != killedRun && reading.sample >= 10) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(nextRunHasBegun, 30s)) << publish_test::ReadFile(output);
    ASSERT_TRUE(terminate(next)) << publish_test::ReadFile(output);

    // The log holds the killed run's lines (one more, restored, where the kill came between the
    // journal and the file), then the next run's.
    const std::vector<std::string> logged = LoggedValues(logFile);
    std::vector<std::string> killedValues;
    bool nextRunSeen = false;
    std::uint64_t nextExpected = 1;
    for (const PublishedOfRun& reading : ReadingsWithRunOf(readings)) {
        if (reading.run == killedRun) {
            EXPECT_FALSE(nextRunSeen)
                << "sample " << reading.sample << " came after the next run's";
            if (reading.sample == killedValues.size() + 1)
                killedValues.push_back(reading.value);
            else
                EXPECT_LE(reading.sample, killedValues.size()) << "a sample is missing";
            continue;
        }
        nextRunSeen = true;
        if (reading.sample == nextExpected) ++nextExpected;
    }
    EXPECT_GE(killedValues.size(), loggedAtKill) << publish_test::ReadFile(output);
    ASSERT_LE(killedValues.size(), logged.size());
    EXPECT_EQ(killedValues,
              std::vector<std::string>(logged.begin(), logged.begin() + killedValues.size()))
        << "the killed run's readings as its log has them";
    EXPECT_GE(nextExpected, 11u);
    EXPECT_NE(publish_test::ReadFile(output).find("published first"), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.file("data")))
        EXPECT_FALSE(entry.is_regular_file())
            << "once all is acknowledged, no journal is left: " << entry.path();
}

// As logrotate does it: the file moved away while lines go on into it, then SIGHUP; the next
// lines go to a new file of the old name, and the two hold every reading once, in order.
TEST_F(HeadlessTest, SighupOpensTheLogAgainByItsName) {
    BrokerProcess broker;
    const std::string rotated = logFile + ".1";
    const pid_t program = startProgram(broker.port(), "0.02");
    ASSERT_TRUE(WaitUntil([&] { return LoggedValues(logFile).size() >= 10; }));
    std::filesystem::rename(logFile, rotated);
    const std::size_t movedWith = LoggedValues(rotated).size();
    ASSERT_TRUE(WaitUntil([&] { return LoggedValues(rotated).size() >= movedWith + 5; }))
        << "lines go on into the moved file until it is let go of";
    ::kill(program, SIGHUP);
    ASSERT_TRUE(WaitUntil([&] {
        return std::filesystem::exists(logFile) && LoggedValues(logFile).size() >= 10;
    })) << publish_test::ReadFile(output);
    ASSERT_TRUE(terminate(program)) << publish_test::ReadFile(output);

    std::vector<std::string> values = LoggedValues(rotated);
    const std::vector<std::string> after = LoggedValues(logFile);
    values.insert(values.end(), after.begin(), after.end());
    EXPECT_EQ(values, SimulatedValues(values.size())) << "none lost or twice between the files";
    std::string lastOfRotated = publish_test::ReadFile(rotated);
    EXPECT_TRUE(lastOfRotated.ends_with("\r\n")) << "the moved file ends with a whole line";
}

TEST_F(HeadlessTest, RefusedCredentialsAreSaidOnceAndPollingGoesOn) {
    publish_test::BrokerSettings guarded;
    guarded.user = "operator";
    guarded.password = "right";
    BrokerProcess broker(guarded);
    ::setenv("MQTT_USERNAME", "operator", 1);
    ::setenv("MQTT_PASSWORD", "wrong", 1);
    const pid_t program = startProgram(broker.port(), "0.02");
    ASSERT_TRUE(WaitUntil([&] { return LoggedValues(logFile).size() >= 60; }, 30s));
    ASSERT_TRUE(terminate(program));
    const std::string said = publish_test::ReadFile(output);
    const std::string refused = "拒绝了用户名或密码";
    const std::size_t first = said.find(refused);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(refused, first + 1), std::string::npos) << "said more than once: " << said;
}

TEST_F(HeadlessTest, BadOptionsEndBeforeAnythingStarts) {
    const std::vector<std::vector<std::string>> cases = {
        {PROGRAM, "--no-window", "--port", "COM0"},
        {PROGRAM, "--no-window", "--period", "1"},
        {PROGRAM, "--no-window", "--port", "COM0", "--period", "one"},
        {PROGRAM, "--no-window", "--port", "COM0", "--period", "1", "--publish",
         "mqtt://127.0.0.1"},
        {PROGRAM, "--no-window", "--port", "COM0", "--period", "1", "--publish",
         "ws://127.0.0.1/t"},
        {PROGRAM, "--no-window", "--port", "udp://127.0.0.1:502", "--period", "1"},
    };
    for (const auto& arguments : cases) {
        const pid_t program = publish_test::Start(arguments, output);
        int status = 0;
        ASSERT_TRUE(publish_test::WaitForExit(program, 10s, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
            << arguments[1] << " " << arguments[3];
    }
    EXPECT_FALSE(std::filesystem::exists(logFile));
}

} // namespace
