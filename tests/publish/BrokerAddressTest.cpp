#include "publish/BrokerAddress.h"

#include <gtest/gtest.h>

#include <stdexcept>

using publish::BrokerAddress;
using publish::ParseBrokerUrl;

namespace {

struct GoodUrl {
    const char* url;
    bool tls;
    const char* host;
    std::uint16_t port;
    const char* topic;
};

TEST(BrokerUrl, ReadsSchemeHostPortAndTopic) {
    const GoodUrl table[] = {
        {"mqtt://127.0.0.1:1884/plant/line1/distance", false, "127.0.0.1", 1884,
         "plant/line1/distance"},
        {"mqtt://broker.plant.example/line1", false, "broker.plant.example", 1883, "line1"},
        {"mqtts://broker.plant.example/line1", true, "broker.plant.example", 8883, "line1"},
        {"mqtts://[::1]:8884/a/b", true, "::1", 8884, "a/b"},
        {"mqtt://[fe80::1%eth0]/a", false, "fe80::1%eth0", 1883, "a"},
        {"MQTTS://Broker_1:65535/Plant/", true, "Broker_1", 65535, "Plant/"},
        {"mqtt://h:1//leading/slash", false, "h", 1, "/leading/slash"},
    };
    for (const GoodUrl& row : table) {
        SCOPED_TRACE(row.url);
        const BrokerAddress address = ParseBrokerUrl(row.url);
        EXPECT_EQ(address.tls, row.tls);
        EXPECT_EQ(address.host, row.host);
        EXPECT_EQ(address.port, row.port);
        EXPECT_EQ(address.topic, row.topic);
    }
}

TEST(BrokerUrl, StatusTopicAndTheBrokerAsMessagesNameIt) {
    EXPECT_EQ(ParseBrokerUrl("mqtt://h/plant/x").statusTopic(), "plant/x/status");
    EXPECT_EQ(ParseBrokerUrl("mqtt://h/plant/x").where(), "h:1883");
    EXPECT_EQ(ParseBrokerUrl("mqtts://[::1]/x").where(), "[::1]:8883");
}

struct BadUrl {
    const char* url;
    const char* says;
};

TEST(BrokerUrl, RefusesWhatCannotWorkAndSaysWhy) {
    const BadUrl table[] = {
        {"mqtt://broker", "no topic"},
        {"mqtt://broker:1883/", "no topic"},
        {"http://broker/topic", "unknown scheme 'http'"},
        {"tcp://broker:1883/topic", "unknown scheme 'tcp'"},
        {"broker/topic", "does not start with mqtt:// or mqtts://"},
        {"", "does not start with mqtt:// or mqtts://"},
        {"mqtt://broker:0/topic", "port '0' is not a number from 1 to 65535"},
        {"mqtt://broker:65536/topic", "port '65536' is not a number from 1 to 65535"},
        {"mqtt://broker:18a3/topic", "port '18a3' is not a number"},
        {"mqtt://broker:-1/topic", "port '-1' is not a number"},
        {"mqtt://broker:/topic", "port after ':' is missing"},
        {"mqtt:///topic", "no host"},
        {"mqtt://:1883/topic", "no host"},
        {"mqtt://user:secret@broker/topic", "user name or password does not belong in the URL"},
        {"mqtt://broker/plant/+/distance", "wildcard"},
        {"mqtt://broker/plant/#", "wildcard"},
        {"mqtt://[::1/topic", "no closing ']'"},
        {"mqtt://[]/topic", "is not an IPv6 address"},
        {"mqtt://[::1]x/topic", "only ':PORT' may follow"},
        {"mqtt://::1/topic", "an IPv6 address goes in brackets"},
        {"mqtt://bro ker/topic", "'bro ker' is not a host name or address"},
    };
    for (const BadUrl& row : table) {
        SCOPED_TRACE(row.url);
        try {
            ParseBrokerUrl(row.url);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(row.says), std::string::npos) << message;
            EXPECT_NE(message.find(row.url), std::string::npos) << message;
        }
    }
}

TEST(BrokerUrl, ATopicMustBeUtf8AndWithinMqttsLimitAndIsQuotedByItsBeginningOnly) {
    const std::string longTopic = "mqtt://broker/" + std::string(70000, 't');
    const std::string wildcard = "mqtt://broker/" + std::string(200, 'w') + "/#";
    const BadUrl table[] = {
        {"mqtt://broker/plant/\xFF", "not valid UTF-8"},
        {"mqtt://broker/plant/\xC0\xAF", "not valid UTF-8"},     // overlong '/'
        {"mqtt://broker/plant/\xED\xA0\x80", "not valid UTF-8"}, // a surrogate
        {"mqtt://broker/plant/\xEF\xBF\xBD", "not valid UTF-8"}, // U+FFFD
        {longTopic.c_str(), "the topic is 70000 bytes long"},
        {wildcard.c_str(), "wildcard"},
    };
    for (const BadUrl& row : table) {
        try {
            ParseBrokerUrl(row.url);
            ADD_FAILURE() << "accepted " << row.url;
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(row.says), std::string::npos) << message;
            EXPECT_LT(message.size(), 400u) << message;
        }
    }
    EXPECT_EQ(ParseBrokerUrl("mqtt://broker/\u5382/\u7EBF1").topic, "\u5382/\u7EBF1");
}

} // namespace
