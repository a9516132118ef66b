// The publisher against a real Mosquitto broker started on a free port of 127.0.0.1, and real
// subscribers. Every wait is bounded; no broker outlives its test.
#include "publish/Publisher.h"

#include "tests/peers/TcpListener.h"
#include "tests/publish/BrokerProcess.h"
#include "tests/publish/ChildProcess.h"
#include "tests/publish/Subscriber.h"
#include "tests/publish/TcpProxy.h"
#include "tests/publish/TestCertificates.h"
#include "tests/publish/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using protocol::SensorType;
using publish::Publisher;
using publish::PublisherOptions;
using publish_test::BrokerProcess;
using publish_test::Message;
using publish_test::Subscriber;
using publish_test::WaitUntil;

namespace {

constexpr const char* kTopic = "plant/line1/distance";
constexpr const char* kStatus = "plant/line1/distance/status";

publish_test::BrokerSettings Persistent() {
    publish_test::BrokerSettings settings;
    settings.persistence = true;
    return settings;
}

publish_test::BrokerSettings WithTls(const publish_test::TlsFiles& files) {
    publish_test::BrokerSettings settings;
    settings.tls = files;
    return settings;
}

publish_test::BrokerSettings WithUser(const std::string& user, const std::string& password) {
    publish_test::BrokerSettings settings;
    settings.user = user;
    settings.password = password;
    return settings;
}

// Retries come quickly here, so that "said once" is seen over many attempts in little time.
PublisherOptions Options(std::uint16_t port, const std::string& topic = kTopic) {
    PublisherOptions options;
    options.broker.host = "127.0.0.1";
    options.broker.port = port;
    options.broker.topic = topic;
    options.firstRetry = 20ms;
    options.lastRetry = 100ms;
    return options;
}

// What the trouble report said, and on which thread.
class Troubles {
public:
    Publisher::TroubleReport report() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::size_t count() const { return messages().size(); }
    std::size_t countSaying(const std::string& text) const {
        const std::vector<std::string> all = messages();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& m) {
            return m.find(text) != std::string::npos;
        }));
    }
    bool anyOn(std::thread::id thread) const {
        std::lock_guard lock(mutex_);
        return std::find(threads_.begin(), threads_.end(), thread) != threads_.end();
    }
    std::string all() const {
        std::string text;
        for (const std::string& message : messages())
            text += "[" + message + "]\n";
        return text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<std::thread::id> threads_;
};

std::uint64_t SampleOf(const Message& message) {
    const std::size_t at = message.payload.find("\"sample\":");
    if (at == std::string::npos) return 0;
    return std::strtoull(message.payload.c_str() + at + 9, nullptr, 10);
}

// The "run" of a message: its run's start, as written.
std::string RunOf(const Message& message) {
    const std::size_t at = message.payload.find("\"run\":\"");
    if (at == std::string::npos) return {};
    const std::size_t start = at + 7;
    return message.payload.substr(start, message.payload.find('"', start) - start);
}

// The sample numbers a subscriber keeps when it drops what it has already seen, as QoS 1
// redelivery asks of it; a repeat is anything not above the highest seen so far.
std::vector<std::uint64_t> FirstSightings(const std::vector<Message>& messages) {
    std::vector<std::uint64_t> kept;
    for (const Message& message : messages) {
        const std::uint64_t sample = SampleOf(message);
        if (kept.empty() || sample > kept.back()) kept.push_back(sample);
    }
    return kept;
}

std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> samples;
    for (std::uint64_t sample = first; sample <= last; ++sample)
        samples.push_back(sample);
    return samples;
}

// The connection attempts a publisher has made, once it has made at least `more` after now.
bool AttemptsGoOn(const Publisher& publisher, std::uint64_t more) {
    const std::uint64_t now = publisher.counts().connectAttempts;
    return WaitUntil([&] { return publisher.counts().connectAttempts >= now + more; });
}

// Sets (or, given "", unsets) one environment variable for a scope.
class EnvironmentForTest {
public:
    EnvironmentForTest(const char* name, const std::string& value) : name_(name) {
        if (const char* saved = std::getenv(name)) saved_ = saved;
        set(value.empty() ? std::nullopt : std::optional(value));
    }
    ~EnvironmentForTest() { set(saved_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }
    const char* name_;
    std::optional<std::string> saved_;
};

// 2026-12-12T02:15:02.250Z
const Publisher::Clock::time_point kTaken{std::chrono::milliseconds(1797041702250)};
// 2026-12-12T02:00:00.125Z
constexpr std::int64_t kRunStarted = 1797040800125;

struct Published {
    float value;
    std::optional<float> value2;
    const char* numbers;
};

TEST(Publisher, ReadingsArriveInOrderAsTheExactJsonWithConsecutiveSamples) {
    const EnvironmentForTest zone("TZ", "Asia/Shanghai");
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), "plant/line1/#");

    const Published distance[] = {
        {535.0f, std::nullopt, R"("value":535.0)"},
        {-5534.0f, std::nullopt, R"("value":-5534.0)"},
        {60000.0f, std::nullopt, R"("value":60000.0)"},
        {0.25f, std::nullopt, R"("value":0.3)"},
        {-0.25f, std::nullopt, R"("value":-0.3)"},
        {20.1f, 7.0f, R"("value":20.1)"}, // no value2 for the distance sensor
    };
    const Published temperature[] = {
        {23.5f, 21.0f, R"("value":23.5,"value2":21.0)"},
        {-553.4f, -0.1f, R"("value":-553.4,"value2":-0.1)"},
        {28.1f, std::nullopt, R"("value":28.1)"},
    };
    struct Run {
        SensorType sensor;
        const char* topic;
        const char* unit;
        const Published* first;
        std::size_t count;
    };
    const Run runs[] = {
        {SensorType::Distance, "plant/line1/distance", "mm", distance, std::size(distance)},
        {SensorType::Temperature, "plant/line1/temperature", "\u00B0C", temperature,
         std::size(temperature)},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.topic);
        Troubles troubles;
        PublisherOptions options = Options(broker.port(), run.topic);
        options.sensor = run.sensor;
        options.runStartedMs = kRunStarted;
        Publisher publisher(options, troubles.report());
        for (std::size_t i = 0; i < run.count; ++i)
            publisher.publish(run.first[i].value, run.first[i].value2, kTaken);
        ASSERT_TRUE(
            WaitUntil([&] { return subscriber.messagesOn(run.topic).size() >= run.count; }));
        EXPECT_EQ(publisher.stop(), 0u);

        const std::vector<Message> received = subscriber.messagesOn(run.topic);
        ASSERT_EQ(received.size(), run.count);
        for (std::size_t i = 0; i < run.count; ++i) {
            EXPECT_EQ(received[i].payload,
                      std::string(R"({"time":"2026-12-12T10:15:02.250+08:00",)") +
                          R"("run":"2026-12-12T10:00:00.125+08:00","sample":)" +
                          std::to_string(i + 1) + "," + run.first[i].numbers + R"(,"unit":")" +
                          run.unit + R"("})");
            EXPECT_FALSE(received[i].retained);
        }
        // "online" while it ran, "offline" after the clean stop, both kept by the broker.
        const std::string status = std::string(run.topic) + "/status";
        ASSERT_TRUE(WaitUntil([&] { return subscriber.messagesOn(status).size() >= 2; }));
        const std::vector<Message> statuses = subscriber.messagesOn(status);
        EXPECT_EQ(statuses.front().payload, "online");
        EXPECT_EQ(statuses.back().payload, "offline");
        EXPECT_EQ(troubles.all(), "");
    }
    // A subscriber that comes later is told the status the broker kept.
    Subscriber late(broker.port(), kStatus);
    ASSERT_TRUE(WaitUntil([&] { return !late.messages().empty(); }));
    EXPECT_EQ(late.messages().front().payload, "offline");
    EXPECT_TRUE(late.messages().front().retained);
}

TEST(Publisher, EachReadingCarriesTheOffsetInForceWhenItWasTaken) {
    const EnvironmentForTest zone("TZ", "Europe/Berlin");
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic);
    Publisher publisher(Options(broker.port()), nullptr);
    // Summer time began at 2026-03-29T01:00:00Z: one millisecond apart, an hour apart on the
    // clock on the wall.
    const std::int64_t change = 1774746000000;
    for (const std::int64_t ms : {change - 1, change, change + 60'000})
        publisher.publish(1.0f, std::nullopt,
                          Publisher::Clock::time_point(std::chrono::milliseconds(ms)));
    ASSERT_TRUE(WaitUntil([&] { return subscriber.messages().size() >= 3; }));
    const std::vector<Message> received = subscriber.messages();
    EXPECT_NE(received[0].payload.find("2026-03-29T01:59:59.999+01:00"), std::string::npos);
    EXPECT_NE(received[1].payload.find("2026-03-29T03:00:00.000+02:00"), std::string::npos);
    EXPECT_NE(received[2].payload.find("2026-03-29T03:01:00.000+02:00"), std::string::npos);
}

TEST(Publisher, ABrokerRestartMidRunLosesNoReading) {
    BrokerProcess broker(Persistent());
    Subscriber historian(broker.port(), kTopic, "historian", true);
    Troubles troubles;
    Publisher publisher(Options(broker.port()), troubles.report());

    std::uint64_t published = 0;
    const auto publishSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            publisher.publish(static_cast<float>(++published));
            std::this_thread::sleep_for(2ms); // a steady flow, so the stop falls mid-run
        }
    };
    publishSome(200);
    ASSERT_TRUE(WaitUntil([&] { return historian.messages().size() >= 100; }));
    broker.terminate(); // SIGTERM, while readings are on their way
    publishSome(300);   // a little over a second without a broker
    ASSERT_FALSE(publisher.counts().connected);
    broker.start();
    publishSome(200);

    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Message> received = historian.messages();
            return !received.empty() && SampleOf(received.back()) == published;
        },
        60s))
        << "received " << historian.messages().size() << "\n"
        << broker.log();
    EXPECT_EQ(FirstSightings(historian.messages()), Range(1, published));
    EXPECT_EQ(publisher.stop(), 0u);
    EXPECT_EQ(publisher.counts().delivered, published);
    EXPECT_EQ(publisher.counts().dropped, 0u);
}

TEST(Publisher, ReadingsNotAcknowledgedWhenTheConnectionBreaksGoAgainFirst) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic);
    publish_test::TcpProxy network(broker.port());
    Troubles troubles;
    Publisher publisher(Options(network.port()), troubles.report());
    for (int i = 1; i <= 10; ++i)
        publisher.publish(static_cast<float>(i));
    ASSERT_TRUE(WaitUntil([&] { return publisher.counts().delivered == 10; }));

    // The broker takes 11 to 60 and passes them on, but its acknowledgements are lost with the
    // connection: the publisher must send them again, and before anything newer.
    network.holdReplies(true);
    for (int i = 11; i <= 60; ++i)
        publisher.publish(static_cast<float>(i));
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Message> received = subscriber.messages();
        return !received.empty() && SampleOf(received.back()) == 60;
    }));
    EXPECT_EQ(publisher.counts().delivered, 10u);
    network.cut();
    network.holdReplies(false);
    for (int i = 61; i <= 80; ++i)
        publisher.publish(static_cast<float>(i));

    ASSERT_TRUE(WaitUntil([&] { return publisher.counts().delivered == 80; })) << troubles.all();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Message> received = subscriber.messages();
        return !received.empty() && SampleOf(received.back()) == 80;
    }));
    std::vector<std::uint64_t> samples;
    for (const Message& message : subscriber.messages())
        samples.push_back(SampleOf(message));
    // 1 to 60, then 11 to 60 again (QoS 1 redelivery), then 61 to 80: nothing lost, nothing
    // new ahead of an older reading.
    std::vector<std::uint64_t> expected = Range(1, 60);
    for (std::uint64_t sample : Range(11, 80))
        expected.push_back(sample);
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(publisher.stop(), 0u);
}

TEST(Publisher, QoS2KeepsFewEnoughInFlightThatAStockBrokerNeverRefusesOne) {
    // While the broker's answers are held back, its unreleased QoS 2 messages pile up to what the
    // publisher lets be in flight. A stock Mosquitto refuses the 21st and closes the connection,
    // and on the kept session every reconnection meets the same count.
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic, "", false, 2);
    publish_test::TcpProxy network(broker.port());
    Troubles troubles;
    PublisherOptions options = Options(network.port());
    options.qos = 2;
    Publisher publisher(options, troubles.report());
    publisher.publish(1.0f);
    ASSERT_TRUE(WaitUntil([&] { return publisher.counts().delivered == 1; })) << troubles.all();

    network.holdReplies(true);
    for (int i = 2; i <= 60; ++i)
        publisher.publish(static_cast<float>(i));
    // Time for the publisher to send all it will while nothing comes back.
    std::this_thread::sleep_for(1s);
    network.holdReplies(false);

    ASSERT_TRUE(WaitUntil([&] { return subscriber.count() >= 60; }))
        << subscriber.count() << " received\n"
        << troubles.all() << broker.log();
    std::vector<std::uint64_t> samples;
    for (const Message& message : subscriber.messages())
        samples.push_back(SampleOf(message));
    EXPECT_EQ(samples, Range(1, 60));
    EXPECT_EQ(publisher.stop(), 0u);
    EXPECT_EQ(publisher.counts().connectAttempts, 1u) << broker.log();
    EXPECT_EQ(broker.log().find("Bad socket"), std::string::npos) << broker.log();
}

TEST(Publisher, PastTheQueueLimitTheOldestAreDroppedCountedAndSaidOnce) {
    BrokerProcess broker(Persistent());
    {
        // The historian's session waits in the broker while the broker is away.
        Subscriber historian(broker.port(), kTopic, "historian-bound", true);
    }
    broker.terminate();

    Troubles troubles;
    PublisherOptions options = Options(broker.port());
    options.queueLimit = 50;
    Publisher publisher(options, troubles.report());
    for (int i = 1; i <= 80; ++i)
        publisher.publish(static_cast<float>(i));
    ASSERT_TRUE(WaitUntil([&] { return troubles.countSaying("最早的读数正被丢弃") == 1; }))
        << troubles.all();
    EXPECT_EQ(publisher.counts().dropped, 30u);
    EXPECT_EQ(publisher.counts().waiting, 50u);
    for (int i = 81; i <= 100; ++i)
        publisher.publish(static_cast<float>(i));
    ASSERT_TRUE(AttemptsGoOn(publisher, 3));
    EXPECT_EQ(publisher.counts().dropped, 50u);
    EXPECT_EQ(troubles.countSaying("最早的读数正被丢弃"), 1u) << troubles.all();
    EXPECT_EQ(troubles.countSaying("无法连接MQTT服务器"), 1u) << troubles.all();
    EXPECT_EQ(troubles.count(), 2u) << troubles.all();

    broker.start();
    Subscriber historian(broker.port(), kTopic, "historian-bound", true);
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Message> received = historian.messages();
        return !received.empty() && SampleOf(received.back()) == 100;
    })) << broker.log();
    EXPECT_EQ(FirstSightings(historian.messages()), Range(51, 100));
    EXPECT_EQ(publisher.stop(), 0u);
    EXPECT_EQ(publisher.counts().delivered, 50u);
}

TEST(Publisher, TlsConnectsToABrokerItCanVerify) {
    const publish_test::TestCertificates certificates;
    BrokerProcess broker(WithTls(certificates.broker()));
    // The CA given as a file, and the CA among "the system's" (a hashed folder that OpenSSL
    // is pointed at, as a machine's administrator would install it).
    for (const bool systemCas : {false, true}) {
        SCOPED_TRACE(systemCas ? "the system's CAs" : "a CA file");
        const EnvironmentForTest caFolder("SSL_CERT_DIR",
                                          systemCas ? certificates.hashedCaFolder() : "");
        Troubles troubles;
        PublisherOptions options = Options(broker.port());
        options.broker.tls = true;
        options.tls.caFile = systemCas ? "" : certificates.broker().caFile;
        Publisher publisher(options, troubles.report());
        publisher.publish(1.0f);
        ASSERT_TRUE(WaitUntil([&] { return publisher.counts().delivered == 1; }))
            << troubles.all() << broker.log();
        EXPECT_EQ(publisher.stop(), 0u);
        EXPECT_EQ(troubles.all(), "");
    }
}

TEST(Publisher, TlsRefusesABrokerItCannotVerifyWithOneClearMessage) {
    const publish_test::TestCertificates certificates;
    BrokerProcess broker(WithTls(certificates.broker()));
    // Another CA's file, and the system's CAs, which never signed the test broker.
    for (const std::string& caFile : {certificates.otherCaFile(), std::string()}) {
        SCOPED_TRACE(caFile.empty() ? "the system's CAs" : caFile);
        const EnvironmentForTest systemCas("SSL_CERT_DIR", "");
        Troubles troubles;
        PublisherOptions options = Options(broker.port());
        options.broker.tls = true;
        options.tls.caFile = caFile;
        Publisher publisher(options, troubles.report());
        publisher.publish(1.0f);
        ASSERT_TRUE(WaitUntil([&] { return troubles.count() >= 1; }));
        ASSERT_TRUE(AttemptsGoOn(publisher, 3));
        EXPECT_EQ(troubles.count(), 1u) << troubles.all();
        EXPECT_EQ(troubles.countSaying("TLS连接失败"), 1u) << troubles.all();
        EXPECT_EQ(troubles.countSaying("certificate verify failed"), 1u) << troubles.all();
        EXPECT_EQ(publisher.counts().delivered, 0u);
        EXPECT_EQ(publisher.stop(0ms), 1u);
    }
}

TEST(Publisher, RefusedCredentialsAreSaidOnceAndReadingsAreStillAccepted) {
    BrokerProcess broker(WithUser("line1", "right"));
    {
        Troubles troubles;
        PublisherOptions options = Options(broker.port());
        options.credentials = publish::Credentials{"line1", "wrong"};
        Publisher publisher(options, troubles.report());
        for (int i = 0; i < 1000; ++i)
            publisher.publish(static_cast<float>(i));
        ASSERT_TRUE(WaitUntil([&] { return troubles.count() >= 1; }));
        ASSERT_TRUE(AttemptsGoOn(publisher, 3));
        for (int i = 0; i < 1000; ++i)
            publisher.publish(static_cast<float>(i));
        EXPECT_EQ(troubles.count(), 1u) << troubles.all();
        EXPECT_EQ(troubles.countSaying("拒绝了用户名或密码"), 1u) << troubles.all();
        // Said on the publisher's own thread, never on the one that publishes.
        EXPECT_FALSE(troubles.anyOn(std::this_thread::get_id()));
        const publish::PublisherCounts counts = publisher.counts();
        EXPECT_EQ(counts.published, 2000u);
        EXPECT_EQ(counts.waiting, 2000u);
        EXPECT_EQ(counts.delivered, 0u);
        EXPECT_EQ(publisher.stop(0ms), 2000u);
    }
    Troubles troubles;
    PublisherOptions options = Options(broker.port());
    options.credentials = publish::Credentials{"line1", "right"};
    Publisher publisher(options, troubles.report());
    publisher.publish(1.0f);
    ASSERT_TRUE(WaitUntil([&] { return publisher.counts().delivered == 1; })) << troubles.all();
    EXPECT_EQ(troubles.all(), "");
}

TEST(Publisher, ABrokerThatCannotBeReachedIsSaidOnceAndStopKeepsItsBound) {
    struct Case {
        const char* name;
        bool listening; // a port that takes the connection and never answers
    };
    for (const Case& row : {Case{"nothing listens", false}, Case{"no answer", true}}) {
        SCOPED_TRACE(row.name);
        const std::uint16_t port = publish_test::FreePort();
        std::optional<peers::TcpListener> silent;
        if (row.listening) silent.emplace(port, 16);
        Troubles troubles;
        PublisherOptions options = Options(port);
        options.connectTimeout = 200ms;
        Publisher publisher(options, troubles.report());
        for (int i = 0; i < 10; ++i)
            publisher.publish(static_cast<float>(i));
        ASSERT_TRUE(WaitUntil([&] { return troubles.count() >= 1; }));
        ASSERT_TRUE(AttemptsGoOn(publisher, 3));
        EXPECT_EQ(troubles.count(), 1u) << troubles.all();
        EXPECT_EQ(troubles.countSaying("无法连接MQTT服务器 127.0.0.1:" + std::to_string(port)), 1u)
            << troubles.all();
        // A stop flushes for the time it is given, and says what did not get out.
        EXPECT_EQ(publisher.stop(300ms), 10u);
        publisher.publish(11.0f); // after the stop: nothing, and no hang
        EXPECT_EQ(publisher.counts().published, 10u);
    }
}

TEST(Publisher, AnAbsentBrokerIsRetriedOnTheBackOffAndRefusedInTheSystemsWords) {
    const publish_test::TestCertificates certificates;
    // TLS used to take an early refusal for a handshake still under way, and retried it at full
    // speed until the attempt timed out, saying "no answer in time".
    struct Case {
        const char* name;
        bool tls;
        bool systemCas;
    };
    for (const Case& row : {Case{"mqtt://", false, false}, Case{"mqtts://, a CA file", true, false},
                            Case{"mqtts://, the system's CAs", true, true}}) {
        SCOPED_TRACE(row.name);
        const EnvironmentForTest caFolder("SSL_CERT_DIR",
                                          row.systemCas ? certificates.hashedCaFolder() : "");
        Troubles troubles;
        PublisherOptions options = Options(publish_test::FreePort());
        options.broker.tls = row.tls;
        if (row.tls && !row.systemCas) options.tls.caFile = certificates.broker().caFile;
        options.firstRetry = 50ms;
        options.lastRetry = 400ms;
        options.connectTimeout = 600s;
        const auto began = std::chrono::steady_clock::now();
        Publisher publisher(options, troubles.report());
        publisher.publish(1.0f);
        ASSERT_TRUE(WaitUntil([&] { return publisher.counts().connectAttempts >= 6; }))
            << troubles.all();
        // Six attempts are five pauses apart, each at least its step of the back-off.
        EXPECT_GE(std::chrono::steady_clock::now() - began, 50ms + 100ms + 200ms + 400ms + 400ms);
        EXPECT_EQ(troubles.count(), 1u) << troubles.all();
        EXPECT_EQ(troubles.countSaying("（Connection refused）"), 1u) << troubles.all();
        EXPECT_EQ(publisher.stop(0ms), 1u);
    }
}

TEST(Publisher, AStopWhileConnectedFlushesEverythingQueued) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic);
    Troubles troubles;
    Publisher publisher(Options(broker.port()), troubles.report());
    // Readings that come while connected go at their own pace; ones queued before are a backlog.
    ASSERT_TRUE(WaitUntil([&] { return publisher.counts().connected; }));
    for (int i = 1; i <= 5000; ++i)
        publisher.publish(static_cast<float>(i));
    EXPECT_EQ(publisher.stop(30s), 0u);
    EXPECT_EQ(publisher.counts().delivered, 5000u);
    ASSERT_TRUE(WaitUntil([&] { return subscriber.messages().size() >= 5000; }));
    EXPECT_EQ(FirstSightings(subscriber.messages()), Range(1, 5000));
}

TEST(Publisher, TheBrokerSaysOfflineThroughTheWillWhenThePublisherDies) {
    BrokerProcess broker;
    Subscriber watcher(broker.port(), kStatus);
    publish_test::TempFolder folder;
    const std::string output = folder.file("child.log");
    const pid_t child =
        publish_test::Start({PUBLISH_CHILD, std::to_string(broker.port()), kTopic}, output);
    const bool online = WaitUntil([&] {
        const std::vector<Message> seen = watcher.messages();
        return publish_test::ReadFile(output).find("delivered") != std::string::npos &&
               !seen.empty() && seen.back().payload == "online";
    });
    const std::vector<Message> before = watcher.messages();
    publish_test::KillAndReap(child); // no clean stop: the connection just dies
    ASSERT_TRUE(online) << publish_test::ReadFile(output);
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Message> now = watcher.messages();
        return now.size() > before.size() && now.back().payload == "offline";
    })) << broker.log();
}

TEST(Publisher, EachRunNamesItselfAndConnectsUnderItsIdWithAKeptSession) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic);
    for (std::size_t run = 1; run <= 2; ++run) {
        PublisherOptions options = Options(broker.port());
        options.clientId = "sensor-monitor-line1-ttyUSB0";
        Publisher publisher(options, nullptr);
        publisher.publish(1.0f);
        publisher.publish(2.0f);
        ASSERT_TRUE(WaitUntil([&] { return subscriber.count() >= 2 * run; }));
        EXPECT_EQ(publisher.stop(), 0u);
        // Runs a millisecond apart at least, so that their starts differ.
        std::this_thread::sleep_for(2ms);
    }
    const std::vector<Message> received = subscriber.messages();
    ASSERT_EQ(received.size(), 4u);
    std::vector<std::uint64_t> samples;
    for (const Message& message : received) {
        samples.push_back(SampleOf(message));
        // "run" follows "time", in the same form.
        EXPECT_EQ(message.payload.find(R"(","run":")"), 38u) << message.payload;
        EXPECT_EQ(RunOf(message).size(), 29u) << message.payload;
    }
    EXPECT_EQ(samples, (std::vector<std::uint64_t>{1, 2, 1, 2}));
    EXPECT_EQ(RunOf(received[0]), RunOf(received[1]));
    EXPECT_EQ(RunOf(received[2]), RunOf(received[3]));
    EXPECT_NE(RunOf(received[0]), RunOf(received[2]));
    // Mosquitto logs each client's id and its clean-session flag (c0: the session is kept).
    EXPECT_NE(broker.log().find("as sensor-monitor-line1-ttyUSB0 (p"), std::string::npos)
        << broker.log();
    EXPECT_EQ(broker.log().find("as sensor-monitor-line1-ttyUSB0 (p2, c1"), std::string::npos)
        << broker.log();
    EXPECT_NE(broker.log().find(", c0, k30)"), std::string::npos) << broker.log();
}

TEST(Publisher, ReadingsGoWithTheQosAskedAndAcknowledgementsAreReportedInOrder) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic, "", false, 2);
    std::size_t seen = 0;
    for (const int qos : {0, 1, 2}) {
        SCOPED_TRACE("QoS " + std::to_string(qos));
        std::mutex mutex;
        std::vector<std::pair<std::int64_t, std::uint64_t>> acknowledged;
        PublisherOptions options = Options(broker.port());
        options.qos = qos;
        options.onAcknowledged = [&](std::int64_t run, std::uint64_t sample) {
            std::lock_guard lock(mutex);
            acknowledged.emplace_back(run, sample);
        };
        Publisher publisher(options, nullptr);
        for (int i = 1; i <= 30; ++i)
            publisher.publish(static_cast<float>(i));
        // With QoS 0, written to the network is all the acknowledgement there is.
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard lock(mutex);
            return !acknowledged.empty() && acknowledged.back().second == 30;
        }));
        EXPECT_EQ(publisher.stop(), 0u);
        ASSERT_TRUE(WaitUntil([&] { return subscriber.count() >= seen + 30; }))
            << subscriber.count() - seen << " received\n"
            << broker.log();
        const std::vector<Message> received = subscriber.messages();
        ASSERT_EQ(received.size(), seen + 30);
        for (std::size_t i = seen; i < received.size(); ++i) {
            EXPECT_EQ(received[i].qos, qos);
            EXPECT_EQ(SampleOf(received[i]), i - seen + 1);
        }
        seen = received.size();
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < acknowledged.size(); ++i) {
            EXPECT_EQ(acknowledged[i].first, publisher.runStartedMs());
            if (i > 0) {
                EXPECT_GT(acknowledged[i].second, acknowledged[i - 1].second);
            }
        }
    }
}

TEST(Publisher, AnEarlierRunsUnacknowledgedReadingsGoFirstWithTheirOwnRunAndSample) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), kTopic);
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::uint64_t>> acknowledged;
    PublisherOptions options = Options(broker.port());
    options.onAcknowledged = [&](std::int64_t run, std::uint64_t sample) {
        std::lock_guard lock(mutex);
        acknowledged.emplace_back(run, sample);
    };
    Publisher publisher(options, nullptr);
    // Samples 4 to 6 of a run that ended before the broker acknowledged them.
    for (std::uint64_t sample = 4; sample <= 6; ++sample)
        publisher.replay({sample, kRunStarted + 1000 * static_cast<std::int64_t>(sample),
                          static_cast<float>(sample), std::nullopt, kRunStarted});
    publisher.publish(7.0f);
    publisher.publish(8.0f);
    ASSERT_TRUE(WaitUntil([&] { return subscriber.count() >= 5; }));
    EXPECT_EQ(publisher.stop(), 0u);

    const std::vector<Message> received = subscriber.messages();
    ASSERT_EQ(received.size(), 5u);
    const std::string earlier =
        publish::IsoTimestamp(kRunStarted, publish::LocalUtcOffsetSeconds(kRunStarted));
    const std::string now = publish::IsoTimestamp(
        publisher.runStartedMs(), publish::LocalUtcOffsetSeconds(publisher.runStartedMs()));
    const std::pair<std::string, std::uint64_t> expected[] = {
        {earlier, 4}, {earlier, 5}, {earlier, 6}, {now, 1}, {now, 2}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(RunOf(received[i]), expected[i].first) << received[i].payload;
        EXPECT_EQ(SampleOf(received[i]), expected[i].second) << received[i].payload;
    }
    EXPECT_EQ(publisher.counts().replayed, 3u);
    EXPECT_EQ(publisher.counts().published, 2u);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(acknowledged.empty());
    EXPECT_EQ(acknowledged.back(), std::make_pair(publisher.runStartedMs(), std::uint64_t{2}));
    // The earlier run was reported done before this one was.
    const auto earlierDone = std::find(acknowledged.begin(), acknowledged.end(),
                                       std::make_pair(kRunStarted, std::uint64_t{6}));
    EXPECT_NE(earlierDone, acknowledged.end());
}

TEST(Publisher, DroppedReadingsAreSaidAtOnceAndCountedAgainAtTheStop) {
    Troubles troubles;
    PublisherOptions options = Options(publish_test::FreePort());
    options.queueLimit = 50;
    // After its first attempt the publisher pauses for a minute: the dropping is said in it.
    options.firstRetry = 60s;
    options.lastRetry = 60s;
    Publisher publisher(options, troubles.report());
    ASSERT_TRUE(WaitUntil([&] { return troubles.countSaying("无法连接MQTT服务器") == 1; }));
    for (int i = 1; i <= 80; ++i)
        publisher.publish(static_cast<float>(i));
    ASSERT_TRUE(WaitUntil([&] { return troubles.countSaying("最早的读数正被丢弃") == 1; }))
        << troubles.all();
    EXPECT_EQ(publisher.stop(0ms), 50u);
    EXPECT_EQ(troubles.countSaying("共有 30 条读数因发布队列已满被丢弃"), 1u) << troubles.all();
    EXPECT_EQ(troubles.countSaying("退出时仍有 50 条读数未获服务器"), 1u) << troubles.all();
}

TEST(Publisher, AnOutagesBacklogDrainsPacedSoAStockBrokerDropsNothing) {
    // A broker with Mosquitto's own queue limits, a QoS 1 subscriber with a kept session that
    // spends a millisecond on each message (it keeps up with a steady flow of up to 1,000 a
    // second), and readings every 5 ms. Unpaced, the 9,000 readings of a 45 s outage reach the
    // broker in one burst, far past the 1,000 it queues for the subscriber.
    publish_test::BrokerSettings stock;
    stock.stockQueues = true;
    BrokerProcess broker(stock);
    Subscriber historian(broker.port(), kTopic, "historian-stock", true);
    historian.workPerMessage(1ms);
    publish_test::TcpProxy network(broker.port());
    Troubles troubles;
    Publisher publisher(Options(network.port()), troubles.report());

    auto taken = Publisher::Clock::now();
    std::uint64_t published = 0;
    const auto publishOne = [&] {
        taken += 5ms;
        publisher.publish(static_cast<float>(++published), std::nullopt, taken);
    };
    const auto live = [&](auto until) {
        auto next = std::chrono::steady_clock::now();
        while (!until()) {
            next += 5ms;
            std::this_thread::sleep_until(next);
            publishOne();
        }
    };
    const auto liveFor = [&](std::uint64_t readings) {
        const std::uint64_t end = published + readings;
        live([&] { return published >= end; });
    };
    liveFor(200);
    network.down(true);
    // The outage's readings, queued as fast as they come: the publisher holds them the same.
    for (int i = 0; i < 9000; ++i)
        publishOne();
    network.down(false);
    const auto drainedOrLate = [&, until = std::chrono::steady_clock::now() + 90s] {
        return publisher.counts().waiting < 10 || std::chrono::steady_clock::now() > until;
    };
    live(drainedOrLate);
    liveFor(100);

    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Message> received = historian.messages();
        return !received.empty() && SampleOf(received.back()) == published;
    })) << "received "
        << historian.count() << " of " << published << "\n"
        << broker.log();
    EXPECT_EQ(FirstSightings(historian.messages()), Range(1, published));
    EXPECT_EQ(broker.log().find("dropped"), std::string::npos) << broker.log();
    EXPECT_EQ(publisher.stop(), 0u);
}

TEST(Publisher, TlsSaysAHostNameMismatchAsSuch) {
    const publish_test::TestCertificates certificates;
    BrokerProcess broker(WithTls(certificates.brokerForAnotherHost()));
    Troubles troubles;
    PublisherOptions options = Options(broker.port());
    options.broker.tls = true;
    options.tls.caFile = certificates.broker().caFile;
    Publisher publisher(options, troubles.report());
    publisher.publish(1.0f);
    ASSERT_TRUE(WaitUntil([&] { return troubles.count() >= 1; }));
    EXPECT_EQ(troubles.countSaying("TLS连接失败（host name mismatch"), 1u) << troubles.all();
    EXPECT_EQ(publisher.stop(0ms), 1u);
}

TEST(Publisher, ABrokerThatRequiresAClientCertificateTakesOurs) {
    const publish_test::TestCertificates certificates;
    publish_test::BrokerSettings settings = WithTls(certificates.broker());
    settings.requireClientCertificate = true;
    BrokerProcess broker(settings);
    for (const bool withCertificate : {true, false}) {
        SCOPED_TRACE(withCertificate ? "with" : "without");
        Troubles troubles;
        PublisherOptions options = Options(broker.port());
        options.broker.tls = true;
        options.tls.caFile = certificates.broker().caFile;
        if (withCertificate) {
            options.tls.certFile = certificates.clientCertFile();
            options.tls.keyFile = certificates.clientKeyFile();
        }
        Publisher publisher(options, troubles.report());
        publisher.publish(1.0f);
        if (withCertificate) {
            ASSERT_TRUE(WaitUntil([&] { return publisher.counts().delivered == 1; }))
                << troubles.all() << broker.log();
            EXPECT_EQ(troubles.all(), "");
        } else {
            ASSERT_TRUE(WaitUntil([&] { return troubles.count() >= 1; }));
            EXPECT_EQ(publisher.counts().delivered, 0u);
        }
        publisher.stop(0ms);
    }
}

TEST(Publisher, OptionsThatCanNeverWorkAreRefusedAtTheStart) {
    PublisherOptions options = Options(1);
    options.broker.tls = true;
    options.tls.caFile = "/nonexistent/ca.crt";
    PublisherOptions plainWithCa = Options(1);
    plainWithCa.tls.caFile = "/etc/hostname";
    PublisherOptions qos3 = Options(1);
    qos3.qos = 3;
    const std::pair<PublisherOptions, const char*> refused[] = {
        {options, "/nonexistent/ca.crt"},
        {plainWithCa, "go with mqtts:// only"},
        {qos3, "QoS 3 is not 0, 1 or 2"},
    };
    for (const auto& [given, saying] : refused) {
        try {
            Publisher publisher(given, nullptr);
            ADD_FAILURE() << "accepted: " << saying;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(saying), std::string::npos) << error.what();
        }
    }
}

} // namespace
