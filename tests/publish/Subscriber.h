#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace publish_test {

struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// A real MQTT subscriber (libmosquitto, QoS 1) on 127.0.0.1, collecting what it receives in
// order. With a client id and keepSession, the broker keeps its session while it is away (or
// restarting), as `mosquitto_sub -c -i ID -q 1` does; it reconnects by itself.
class Subscriber {
public:
    Subscriber(std::uint16_t port, std::string filter, std::string clientId = {},
               bool keepSession = false);
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::vector<Message> messages() const;
    std::vector<Message> messagesOn(const std::string& topic) const;

private:
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::string filter_;
    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    bool subscribed_ = false;
    std::vector<Message> messages_;
};

} // namespace publish_test
