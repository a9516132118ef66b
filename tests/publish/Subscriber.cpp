#include "tests/publish/Subscriber.h"

#include "tests/publish/WaitUntil.h"

#include <mosquitto.h>

#include <stdexcept>
#include <thread>

namespace publish_test {

Subscriber::Subscriber(std::uint16_t port, std::string filter, std::string clientId,
                       bool keepSession, int qos)
    : filter_(std::move(filter)), qos_(qos) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), !keepSession, this);
    if (mosq_ == nullptr) throw std::runtime_error("no subscriber");
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_subscribe_callback_set(mosq_, OnSubscribe);
    mosquitto_message_callback_set(mosq_, OnMessage);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    if (mosquitto_connect_async(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(mosq_);
        throw std::runtime_error("the subscriber cannot connect");
    }
    if (!WaitUntil([this] {
            std::lock_guard lock(mutex_);
            return subscribed_;
        })) {
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
        throw std::runtime_error("the subscriber did not get to subscribe");
    }
}

Subscriber::~Subscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void Subscriber::OnConnect(mosquitto* mosq, void* self, int code) {
    if (code == 0)
        mosquitto_subscribe(mosq, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(),
                            static_cast<Subscriber*>(self)->qos_);
}

void Subscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto& subscriber = *static_cast<Subscriber*>(self);
    std::lock_guard lock(subscriber.mutex_);
    subscriber.subscribed_ = true;
}

void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& subscriber = *static_cast<Subscriber*>(self);
    if (const auto work = subscriber.work_.load(); work.count() > 0)
        std::this_thread::sleep_for(work);
    std::lock_guard lock(subscriber.mutex_);
    subscriber.messages_.push_back({message->topic,
                                    std::string(static_cast<const char*>(message->payload),
                                                static_cast<std::size_t>(message->payloadlen)),
                                    message->retain, message->qos});
}

std::vector<Message> Subscriber::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t Subscriber::count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

std::vector<Message> Subscriber::messagesOn(const std::string& topic) const {
    std::vector<Message> found;
    for (Message& message : messages())
        if (message.topic == topic) found.push_back(std::move(message));
    return found;
}

} // namespace publish_test
