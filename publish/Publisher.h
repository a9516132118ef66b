#pragma once

#include "protocol/SensorType.h"
#include "publish/BacklogPace.h"
#include "publish/BrokerAddress.h"
#include "publish/Credentials.h"
#include "publish/ReadingQueue.h"
#include "publish/TlsFiles.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace publish {

// Called on the publisher's own thread, with no lock of the publisher held, as the broker
// acknowledges readings (with QoS 0: as they are written to the network, all that QoS 0 has):
// the run and sample of the latest reading such that it and every reading handed on before it
// (replayed ones included) are acknowledged. Readings a full queue dropped are not waited for:
// they are counted and said instead.
using AcknowledgementReport = std::function<void(std::int64_t runMs, std::uint64_t sample)>;

struct PublisherOptions {
    BrokerAddress broker;
    std::optional<Credentials> credentials;
    // With TLS: the CA certificates (empty: the system's), and a client certificate and key
    // for brokers that require one.
    TlsFiles tls;
    protocol::SensorType sensor = protocol::SensorType::Distance;
    std::size_t queueLimit = kDefaultQueueLimit;
    // The session the broker keeps for the tool is this id's; empty: one made up for this
    // publisher (its session is then of no use after the run).
    std::string clientId;
    int qos = 1; // 0, 1 or 2
    // Readings a second that a backlog drains at beyond the live rate.
    double backlogRate = kDefaultBacklogRate;
    // When the run started, UTC: the "run" of its readings. None: when the publisher is made.
    std::optional<std::int64_t> runStartedMs;
    AcknowledgementReport onAcknowledged;
    // The pause after a failed or lost connection: the first, then doubling up to the last,
    // each with up to a quarter more at random so that many tools do not come back in step.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds lastRetry{30'000};
    // An attempt that the broker has not accepted within this long counts as unreachable.
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::seconds keepAlive{30};
};

struct PublisherCounts {
    std::uint64_t published = 0; // readings given to publish(): the last sample number
    std::uint64_t replayed = 0;  // readings of earlier runs given to replay()
    std::uint64_t delivered = 0; // readings the broker acknowledged
    std::uint64_t dropped = 0;   // readings dropped, oldest first, past the queue's limit
    std::size_t waiting = 0;     // readings not yet acknowledged: queued or on their way
    std::uint64_t connectAttempts = 0;
    bool connected = false;
};

// Publishes every reading it is given to an MQTT broker (libmosquitto), with the QoS asked
// for, as the JSON of ReadingMessage on the broker address's topic, and keeps a retained
// "online" on its status topic while connected ("offline" after a clean stop, and through the
// broker's last will when the connection dies). It connects with a kept session
// (clean_session false), so that the broker can hold what is meant for it across a reconnect.
//
// publish() never waits for the network: it queues the reading and returns. A thread of the
// publisher's own connects, reconnects with a growing pause, and sends the queue in order.
// Readings that waited through an outage go out paced (BacklogPace). Each reading is kept
// until the broker acknowledges it, across lost connections and broker restarts; after a
// reconnect the unacknowledged ones go again first (a subscriber may see a reading twice then,
// never out of order, and can drop the repeat by its run and sample). Past the queue's limit
// the oldest waiting readings are dropped and counted.
//
// Trouble (the broker cannot be reached, refuses the user name or password, fails the TLS
// check, or readings start to be dropped) is reported once per stretch, not once per reading
// or per attempt: a connection kind again only after a connection succeeded in between, the
// dropping again only after the queue had emptied. At the stop, what was lost is said once more
// with its count.
class Publisher {
public:
    using Clock = std::chrono::system_clock;
    // Called on the publisher's own thread, never on the thread that calls publish(), and
    // with no lock of the publisher held. A window hands it on to its own thread (with Qt:
    // QMetaObject::invokeMethod(window, ..., Qt::QueuedConnection)). It should not throw; what
    // it throws is dropped.
    using TroubleReport = std::function<void(const std::string& message)>;

    static constexpr std::chrono::milliseconds kDefaultFlush{3000};

    // Starts connecting and returns at once. Throws std::invalid_argument for options that
    // can never work (a TLS file that does not load, a client id libmosquitto refuses, a QoS
    // other than 0, 1 or 2).
    Publisher(PublisherOptions options, TroubleReport onTrouble);
    // A stop(kDefaultFlush) unless stop() was called.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Queues one reading of this run, numbered one more than the last. `value2` is published
    // for the temperature sensor only. Does nothing after stop().
    void publish(float value, std::optional<float> value2 = std::nullopt,
                 Clock::time_point takenAt = Clock::now());
    // Queues a reading of an earlier run as it was (its run, sample and time), for one that
    // run never got acknowledged. Readings go out in the order they are queued: replayed before
    // the first publish(), they go first. Does nothing after stop().
    void replay(const Reading& reading);

    // This run's start, UTC: the "run" of every reading publish() is given.
    std::int64_t runStartedMs() const;

    // Sends what is queued for at most `flushFor` (also while the broker is away, in case it
    // comes back), says "offline", disconnects, and ends the publisher's thread. Returns how
    // many readings were not acknowledged. Later calls return at once.
    std::size_t stop(std::chrono::milliseconds flushFor = kDefaultFlush);

    PublisherCounts counts() const;

private:
    class Session;
    std::unique_ptr<Session> session_;
};

} // namespace publish
