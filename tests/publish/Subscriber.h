#pragma once

#include <atomic>
#include <chrono>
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
    int qos = 0; // as delivered: the lower of the publisher's and the subscription's
};

// A real MQTT subscriber (libmosquitto, QoS 1 unless told) on 127.0.0.1, collecting what it
// receives in order. With a client id and keepSession, the broker keeps its session while it is
// away (or restarting), as `mosquitto_sub -c -i ID -q 1` does; it reconnects by itself.
class Subscriber {
public:
    Subscriber(std::uint16_t port, std::string filter, std::string clientId = {},
               bool keepSession = false, int qos = 1);
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::vector<Message> messages() const;
    std::vector<Message> messagesOn(const std::string& topic) const;
    std::size_t count() const;
    // Time spent on each message before the next is read, as a subscriber that stores each
    // reading somewhere would: it then keeps up with a steady flow, not with a burst.
    void workPerMessage(std::chrono::microseconds work) { work_ = work; }

private:
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::string filter_;
    int qos_;
    std::atomic<std::chrono::microseconds> work_{std::chrono::microseconds(0)};
    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    bool subscribed_ = false;
    std::vector<Message> messages_;
};

} // namespace publish_test
