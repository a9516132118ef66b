#include "publish/Publisher.h"

#include "publish/PublishTrouble.h"
#include "publish/ReadingMessage.h"

#include <mosquitto.h>
#include <openssl/x509.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace publish {
namespace {

using Steady = std::chrono::steady_clock;

// Readings handed to libmosquitto and not yet acknowledged, at most. Enough to keep a
// connection busy while a backlog drains; the rest wait in our own, compact queue.
constexpr std::size_t kWindow = 100;
// How long the network thread waits in select() at most: a publish() wakes it at once, so
// this only bounds how late it sees a stop, a connection that takes too long, or a drop.
constexpr int kLoopMilliseconds = 100;
// After the flush: how long the "offline" status and the disconnect may take to go out.
constexpr std::chrono::milliseconds kGoodbyeTime{1000};
constexpr int kQos = 1;
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

// libmosquitto's error log of the calling thread goes here: only the publisher's own network
// thread points it anywhere, so nothing logged on a caller's thread (publish() can log) is
// ever read, and no lock is needed.
thread_local std::string* t_libraryError = nullptr;

void InitialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A result of mosquitto_publish() for a QoS 1 message after which libmosquitto holds the
// message (and sends it again after a reconnect), even when the first send did not get out.
bool LibraryHolds(int result) {
    return result == MOSQ_ERR_SUCCESS || result == MOSQ_ERR_NO_CONN ||
           result == MOSQ_ERR_CONN_LOST || result == MOSQ_ERR_ERRNO;
}

// Where OpenSSL finds the system's CA certificates: $SSL_CERT_DIR, or its built-in folder.
std::string SystemCaFolder() {
    const char* chosen = std::getenv(X509_get_default_cert_dir_env());
    return chosen != nullptr && *chosen != '\0' ? chosen : X509_get_default_cert_dir();
}

std::string MadeUpClientId() {
    std::random_device entropy;
    char id[24];
    std::snprintf(id, sizeof id, "sensor-monitor-%08x", static_cast<unsigned>(entropy()));
    return id;
}

} // namespace

// Everything of one publisher. One mutex, `mutex_`, guards all of its state. It is held while
// mosquitto_publish() runs (so that readings reach libmosquitto in their order), and
// libmosquitto's callbacks take it; it is never held around mosquitto_loop(), a connect or a
// disconnect, nor while the trouble report runs. The log callback never takes it.
class Publisher::Session {
public:
    Session(PublisherOptions options, TroubleReport onTrouble);
    ~Session();

    void publish(float value, std::optional<float> value2, std::int64_t msSinceEpoch);
    std::size_t stop(std::chrono::milliseconds flushFor);
    PublisherCounts counts() const;

private:
    void configure();
    void run();
    bool connectAndServe(std::chrono::milliseconds& retry);
    void goodbye();
    void handOn();
    int utcOffsetAt(std::int64_t msSinceEpoch);
    void sayOnce(TroubleKind kind, const std::string& reason);
    void deliverTroubles();
    bool flushedOrLate() const;
    void waitBeforeRetry(std::chrono::milliseconds pause);

    static void OnConnect(mosquitto*, void* self, int code);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void*, int level, const char* text);

    const PublisherOptions options_;
    const std::string statusTopic_;
    const TroubleReport onTrouble_;
    mosquitto* mosq_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a stop, for the pause between connection attempts
    ReadingQueue queue_;
    std::uint64_t nextSample_ = 1;
    std::unordered_map<int, bool> inFlight_; // mid -> whether it is a reading (else a status)
    std::size_t readingsInFlight_ = 0;
    bool connected_ = false;
    // Readings may go to libmosquitto: connected, and the ones held over from the last
    // connection are acknowledged, so that none of the new ones can overtake them.
    bool mayHand_ = false;
    int connackCode_ = -1;
    std::uint64_t delivered_ = 0;
    std::uint64_t connectAttempts_ = 0;
    bool stopping_ = false;
    Steady::time_point flushDeadline_{};
    std::bitset<kTroubleKinds> said_;
    std::vector<std::string> troubles_; // said, not yet delivered to onTrouble_

    // The local offset from UTC of the last minute asked for: the zone's rules are costly to
    // consult, and their changes come on whole minutes.
    std::int64_t offsetMinute_ = std::numeric_limits<std::int64_t>::min();
    int offsetSeconds_ = 0;

    std::string libraryError_; // the network thread's alone
    std::thread thread_;
};

Publisher::Session::Session(PublisherOptions options, TroubleReport onTrouble)
    : options_(std::move(options)), statusTopic_(options_.broker.statusTopic()),
      onTrouble_(std::move(onTrouble)), queue_(options_.queueLimit) {
    InitialiseLibraryOnce();
    const std::string clientId = options_.clientId.empty() ? MadeUpClientId() : options_.clientId;
    mosq_ = mosquitto_new(clientId.c_str(), true, this);
    if (mosq_ == nullptr)
        throw std::invalid_argument("MQTT: cannot make a client with the id '" + clientId + "'");
    try {
        configure();
    } catch (...) {
        mosquitto_destroy(mosq_);
        throw;
    }
    thread_ = std::thread([this] { run(); });
}

Publisher::Session::~Session() {
    stop(kDefaultFlush);
    mosquitto_destroy(mosq_);
}

void Publisher::Session::configure() {
    const auto check = [](int result, const std::string& what) {
        if (result != MOSQ_ERR_SUCCESS)
            throw std::invalid_argument("MQTT: " + what + ": " + mosquitto_strerror(result));
    };
    // Our own thread calls mosquitto_loop(), and publish() calls in from the caller's.
    check(mosquitto_threaded_set(mosq_, true), "threads");
    check(mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311),
          "protocol version");
    // Room for the window's readings and the status messages beside them.
    check(mosquitto_int_option(mosq_, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(kWindow) + 4),
          "in-flight limit");
    check(mosquitto_will_set(mosq_, statusTopic_.c_str(), static_cast<int>(strlen(kOffline)),
                             kOffline, kQos, true),
          "last will on " + statusTopic_);
    if (options_.credentials) {
        const Credentials& credentials = *options_.credentials;
        check(mosquitto_username_pw_set(
                  mosq_, credentials.user.c_str(),
                  credentials.password.empty() ? nullptr : credentials.password.c_str()),
              "user name and password");
    }
    if (options_.broker.tls) {
        if (options_.caFile.empty()) {
            // The system's CAs by their folder as well: libmosquitto 2.0.11 trusts them by the
            // option alone on the first attempt only, and refuses every later one.
            const std::string folder = SystemCaFolder();
            check(mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1), "system CAs");
            check(mosquitto_tls_set(mosq_, nullptr, folder.c_str(), nullptr, nullptr, nullptr),
                  "the system's CA folder '" + folder + "'");
        } else {
            if (!std::ifstream(options_.caFile))
                throw std::invalid_argument("MQTT CA file '" + options_.caFile +
                                            "' cannot be read");
            check(mosquitto_tls_set(mosq_, options_.caFile.c_str(), nullptr, nullptr, nullptr,
                                    nullptr),
                  "CA file '" + options_.caFile + "'");
        }
        // The broker's name or address must be the one its certificate names.
        check(mosquitto_tls_insecure_set(mosq_, false), "TLS host check");
    }
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_publish_callback_set(mosq_, OnPublish);
}

// ---- the caller's side ----

void Publisher::Session::publish(float value, std::optional<float> value2,
                                 std::int64_t msSinceEpoch) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (queue_.push(Reading{nextSample_++, msSinceEpoch, value, value2}))
        sayOnce(TroubleKind::Dropping, std::to_string(queue_.limit()));
    handOn();
}

std::size_t Publisher::Session::stop(std::chrono::milliseconds flushFor) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            flushDeadline_ = Steady::now() + flushFor;
        }
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return queue_.size() + readingsInFlight_;
}

PublisherCounts Publisher::Session::counts() const {
    std::lock_guard lock(mutex_);
    PublisherCounts counts;
    counts.published = nextSample_ - 1;
    counts.delivered = delivered_;
    counts.dropped = queue_.dropped();
    counts.waiting = queue_.size() + readingsInFlight_;
    counts.connectAttempts = connectAttempts_;
    counts.connected = connected_;
    return counts;
}

// Called with mutex_ held, on either thread.
void Publisher::Session::handOn() {
    while (mayHand_ && !queue_.empty() && readingsInFlight_ < kWindow) {
        const Reading& reading = queue_.front();
        const std::string json =
            ReadingMessage(reading, options_.sensor, utcOffsetAt(reading.msSinceEpoch));
        int mid = 0;
        const int result =
            mosquitto_publish(mosq_, &mid, options_.broker.topic.c_str(),
                              static_cast<int>(json.size()), json.data(), kQos, false);
        if (!LibraryHolds(result)) {
            // Not taken (no memory, say): the reading stays first in line for the next round.
            mayHand_ = false;
            break;
        }
        inFlight_[mid] = true;
        ++readingsInFlight_;
        queue_.pop();
    }
}

// Called with mutex_ held.
int Publisher::Session::utcOffsetAt(std::int64_t msSinceEpoch) {
    const std::int64_t minute =
        msSinceEpoch >= 0 ? msSinceEpoch / 60'000 : (msSinceEpoch - 59'999) / 60'000;
    if (minute != offsetMinute_) {
        offsetMinute_ = minute;
        offsetSeconds_ = LocalUtcOffsetSeconds(minute * 60'000);
    }
    return offsetSeconds_;
}

// Called with mutex_ held.
void Publisher::Session::sayOnce(TroubleKind kind, const std::string& reason) {
    const auto index = static_cast<std::size_t>(kind);
    if (said_.test(index)) return;
    said_.set(index);
    troubles_.push_back(TroubleText(kind, options_.broker, reason));
}

void Publisher::Session::deliverTroubles() {
    std::vector<std::string> messages;
    {
        std::lock_guard lock(mutex_);
        messages.swap(troubles_);
    }
    if (!onTrouble_) return;
    for (const std::string& message : messages) {
        try {
            onTrouble_(message);
        } catch (...) {
            // An exception has nowhere to go on this thread but std::terminate; publishing
            // goes on without that one report.
        }
    }
}

// ---- libmosquitto's callbacks, on the network thread ----

void Publisher::Session::OnConnect(mosquitto*, void* self, int code) {
    auto& session = *static_cast<Session*>(self);
    std::lock_guard lock(session.mutex_);
    session.connackCode_ = code;
    if (code != 0) return;
    mosquitto_log_callback_set(session.mosq_, nullptr);
    session.connected_ = true;
    // The next failure is news again (dropping, which is about the queue, is not).
    for (TroubleKind kind : {TroubleKind::Unreachable, TroubleKind::CredentialsRefused,
                             TroubleKind::Refused, TroubleKind::Tls})
        session.said_.reset(static_cast<std::size_t>(kind));
    int mid = 0;
    if (mosquitto_publish(session.mosq_, &mid, session.statusTopic_.c_str(),
                          static_cast<int>(strlen(kOnline)), kOnline, kQos,
                          true) == MOSQ_ERR_SUCCESS)
        session.inFlight_[mid] = false;
    // libmosquitto sends the readings it still holds once this callback returns; new ones
    // follow when those are acknowledged (OnPublish), so that none overtakes them.
    session.mayHand_ = session.readingsInFlight_ == 0;
    session.handOn();
}

void Publisher::Session::OnDisconnect(mosquitto*, void* self, int) {
    auto& session = *static_cast<Session*>(self);
    std::lock_guard lock(session.mutex_);
    session.connected_ = false;
    session.mayHand_ = false;
}

void Publisher::Session::OnPublish(mosquitto*, void* self, int mid) {
    auto& session = *static_cast<Session*>(self);
    std::lock_guard lock(session.mutex_);
    const auto found = session.inFlight_.find(mid);
    if (found == session.inFlight_.end()) return;
    if (found->second) {
        --session.readingsInFlight_;
        ++session.delivered_;
    }
    session.inFlight_.erase(found);
    if (session.connected_ && session.readingsInFlight_ == 0) session.mayHand_ = true;
    session.handOn();
    if (session.queue_.empty() && session.readingsInFlight_ == 0)
        session.said_.reset(static_cast<std::size_t>(TroubleKind::Dropping));
}

void Publisher::Session::OnLog(mosquitto*, void*, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && t_libraryError != nullptr && text != nullptr)
        *t_libraryError = text;
}

// ---- the network thread ----

bool Publisher::Session::flushedOrLate() const {
    return (queue_.empty() && readingsInFlight_ == 0) || Steady::now() >= flushDeadline_;
}

void Publisher::Session::run() {
    t_libraryError = &libraryError_;
    std::chrono::milliseconds retry = options_.firstRetry;
    std::minstd_rand jitter{std::random_device{}()};
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && flushedOrLate()) break;
        }
        if (connectAndServe(retry)) break;
        deliverTroubles();
        const auto extra = std::uniform_int_distribution<long long>(0, retry.count() / 4)(jitter);
        waitBeforeRetry(retry + std::chrono::milliseconds(extra));
        retry = std::min(retry * 2, options_.lastRetry);
    }
    deliverTroubles();
}

// One connection, from the attempt to its end. Returns true when the publisher is done.
bool Publisher::Session::connectAndServe(std::chrono::milliseconds& retry) {
    {
        std::lock_guard lock(mutex_);
        ++connectAttempts_;
        connackCode_ = -1;
    }
    libraryError_.clear();
    // libmosquitto's log says why a TLS handshake failed. It is wanted while connecting only:
    // once connected it would format a line for every message sent (OnConnect ends it).
    mosquitto_log_callback_set(mosq_, OnLog);
    const Steady::time_point began = Steady::now();
    int result = mosquitto_connect_async(mosq_, options_.broker.host.c_str(), options_.broker.port,
                                         static_cast<int>(options_.keepAlive.count()));
    int systemError = errno;
    bool everConnected = false;
    bool timedOut = false;
    while (result == MOSQ_ERR_SUCCESS) {
        result = mosquitto_loop(mosq_, kLoopMilliseconds, 1);
        systemError = errno;
        bool connected = false;
        bool finish = false;
        {
            std::lock_guard lock(mutex_);
            connected = connected_;
            finish = stopping_ && flushedOrLate();
        }
        deliverTroubles();
        if (connected && !everConnected) {
            everConnected = true;
            retry = options_.firstRetry;
        }
        if (result != MOSQ_ERR_SUCCESS) break;
        if (finish) {
            if (connected) goodbye();
            return true;
        }
        if (!everConnected && Steady::now() - began > options_.connectTimeout) {
            timedOut = true;
            break;
        }
    }
    {
        // Whatever libmosquitto reported, nothing more goes to this connection.
        std::lock_guard lock(mutex_);
        connected_ = false;
        mayHand_ = false;
    }
    // A connection that worked and then broke is not news yet: the next attempt says
    // whether the broker is really away.
    if (!everConnected) {
        int connackCode = -1;
        {
            std::lock_guard lock(mutex_);
            connackCode = connackCode_;
        }
        const ConnectionFailure failure =
            DescribeConnectionFailure(result, systemError, connackCode, libraryError_, timedOut);
        std::lock_guard lock(mutex_);
        sayOnce(failure.kind, failure.reason);
    }
    return false;
}

// A clean end: "offline" in place of "online", then DISCONNECT, so the will is not sent.
void Publisher::Session::goodbye() {
    mosquitto_publish(mosq_, nullptr, statusTopic_.c_str(), static_cast<int>(strlen(kOffline)),
                      kOffline, kQos, true);
    mosquitto_disconnect(mosq_);
    const Steady::time_point until = Steady::now() + kGoodbyeTime;
    while (Steady::now() < until &&
           mosquitto_loop(mosq_, kLoopMilliseconds, 1) == MOSQ_ERR_SUCCESS) {
    }
}

void Publisher::Session::waitBeforeRetry(std::chrono::milliseconds pause) {
    const Steady::time_point until = Steady::now() + pause;
    std::unique_lock lock(mutex_);
    // A stop ends the pause at once when nothing waits to be sent, else at the flush deadline
    // at the latest: until then the broker may still come back for what is queued.
    while (!(stopping_ && flushedOrLate())) {
        const Steady::time_point end = stopping_ ? std::min(until, flushDeadline_) : until;
        if (Steady::now() >= end) return;
        wake_.wait_until(lock, end);
    }
}

// ---- Publisher ----

Publisher::Publisher(PublisherOptions options, TroubleReport onTrouble)
    : session_(std::make_unique<Session>(std::move(options), std::move(onTrouble))) {}

Publisher::~Publisher() = default;

void Publisher::publish(float value, std::optional<float> value2, Clock::time_point takenAt) {
    const std::int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(takenAt.time_since_epoch()).count();
    session_->publish(value, value2, ms);
}

std::size_t Publisher::stop(std::chrono::milliseconds flushFor) {
    return session_->stop(flushFor);
}

PublisherCounts Publisher::counts() const {
    return session_->counts();
}

} // namespace publish
