#include "publish/Publisher.h"

#include "publish/PublishingBuiltIn.h"
#include "publish/PublishTrouble.h"
#include "publish/ReadingMessage.h"
#include "publish/SocketFailure.h"

#include <mosquitto.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace publish {
namespace {

using Steady = std::chrono::steady_clock;

// Readings handed to libmosquitto and not yet acknowledged, at most. Enough to keep a
// connection busy while a backlog drains; the rest wait in our own, compact queue.
constexpr std::size_t kWindow = 100;
// The same with QoS 2. A broker holds each QoS 2 message until we release it (PUBREL), and
// counts those held against a per-client limit that MQTT 3.1.1 gives no way to learn: a stock
// Mosquitto allows 20 (`max_inflight_messages`), then refuses the next message, even the QoS 1
// status, and closes the connection; on the kept session the next connection meets the same
// count and is closed again. Ten stays well inside it.
constexpr std::size_t kQos2Window = 10;
// How long the network thread waits in select() at most: a publish() wakes it at once, so
// this only bounds how late it sees a stop, a connection that takes too long, or a drop.
constexpr int kLoopMilliseconds = 100;
// After the flush: how long the "offline" status and the disconnect may take to go out.
constexpr std::chrono::milliseconds kGoodbyeTime{1000};
// The status goes with QoS 1 whatever the readings use: it is one message, and it must stick.
constexpr int kStatusQos = 1;
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

// What libmosquitto logged as errors while connecting, on the publisher's network thread.
struct ConnectLog {
    std::string lastError;
    std::string verifyError; // OpenSSL's reason for refusing the broker's certificate
    bool hostMismatch = false;
};

// libmosquitto's error log of the calling thread goes here: only the publisher's own network
// thread points it anywhere, so nothing logged on a caller's thread (publish() can log) is
// ever read, and no lock is needed.
thread_local ConnectLog* t_connectLog = nullptr;

void InitialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A result of mosquitto_publish() after which libmosquitto holds the message: with QoS 1 or 2
// it sends it again after a reconnect, even when the first send did not get out; with QoS 0
// only a message it took while connected is on its way.
bool LibraryHolds(int result, int qos) {
    if (qos == 0) return result == MOSQ_ERR_SUCCESS;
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

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RunText(std::int64_t runMs) {
    return IsoTimestamp(runMs, LocalUtcOffsetSeconds(runMs));
}

// The resolver's own words for a name it cannot find (libmosquitto keeps them to itself).
std::string LookupFailure(const std::string& host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr) ::freeaddrinfo(found);
    if (result == 0) return {};
    return "'" + host + "': " + ::gai_strerror(result);
}

} // namespace

// Everything of one publisher. One mutex, `mutex_`, guards all of its state. It is held while
// mosquitto_publish() runs (so that readings reach libmosquitto in their order), and
// libmosquitto's callbacks take it; it is never held around mosquitto_loop(), a connect or a
// disconnect, nor while the trouble or acknowledgement reports run. The log callback never
// takes it.
class Publisher::Session {
public:
    Session(PublisherOptions options, TroubleReport onTrouble);
    ~Session();

    void publish(const Reading& reading, bool live);
    std::int64_t runStartedMs() const { return runMs_; }
    std::size_t stop(std::chrono::milliseconds flushFor);
    PublisherCounts counts() const;

private:
    // A reading handed to libmosquitto, in the order handed.
    struct InFlight {
        int mid;
        Reading reading;
        bool acknowledged;
    };

    void configure();
    void run();
    bool connectAndServe(std::chrono::milliseconds& retry);
    std::string tlsReason() const;
    void goodbye();
    void handOn();
    int loopMilliseconds();
    void takeBackUnsent();
    const std::string& runTextOf(std::int64_t runMs);
    int utcOffsetAt(std::int64_t msSinceEpoch);
    void sayOnce(TroubleKind kind, const std::string& reason);
    void deliverReports();
    bool flushedOrLate() const;
    void waitBeforeRetry(std::chrono::milliseconds pause);

    static void OnConnect(mosquitto*, void* self, int code);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto* mosq, void*, int level, const char* text);

    const PublisherOptions options_;
    const std::string statusTopic_;
    const TroubleReport onTrouble_;
    const std::int64_t runMs_;
    const std::string runText_;
    mosquitto* mosq_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a stop or news to say, for the pause between attempts
    ReadingQueue queue_;
    BacklogPace pace_;
    std::uint64_t nextSample_ = 1;
    std::uint64_t replayed_ = 0;
    std::deque<InFlight> inFlight_;
    std::size_t unacknowledged_ = 0; // of inFlight_
    const std::size_t window_;        // unacknowledged_ at most
    std::vector<int> statusMids_;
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
    // Acknowledged up to here, not yet delivered to options_.onAcknowledged: one per run.
    std::vector<std::pair<std::int64_t, std::uint64_t>> acknowledged_;

    // The local offset from UTC of the last minute asked for: the zone's rules are costly to
    // consult, and their changes come on whole minutes.
    std::int64_t offsetMinute_ = std::numeric_limits<std::int64_t>::min();
    int offsetSeconds_ = 0;
    // The "run" of the last replayed run formatted.
    std::int64_t otherRunMs_ = std::numeric_limits<std::int64_t>::min();
    std::string otherRunText_;

    ConnectLog connectLog_; // the network thread's alone
    std::thread thread_;
};

Publisher::Session::Session(PublisherOptions options, TroubleReport onTrouble)
    : options_(std::move(options)), statusTopic_(options_.broker.statusTopic()),
      onTrouble_(std::move(onTrouble)), runMs_(options_.runStartedMs.value_or(NowMs())),
      runText_(RunText(runMs_)), queue_(options_.queueLimit),
      pace_(options_.backlogRate, Steady::now()),
      window_(options_.qos == 2 ? kQos2Window : kWindow) {
    if (options_.qos < 0 || options_.qos > 2)
        throw std::invalid_argument("MQTT: QoS " + std::to_string(options_.qos) +
                                    " is not 0, 1 or 2");
    InitialiseLibraryOnce();
    const std::string clientId = options_.clientId.empty() ? MadeUpClientId() : options_.clientId;
    // A kept session: the broker holds the tool's unfinished exchanges across a reconnect.
    mosq_ = mosquitto_new(clientId.c_str(), false, this);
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
    stop(Publisher::kDefaultFlush);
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
                             kOffline, kStatusQos, true),
          "last will on " + statusTopic_);
    if (options_.credentials) {
        const Credentials& credentials = *options_.credentials;
        check(mosquitto_username_pw_set(
                  mosq_, credentials.user.c_str(),
                  credentials.password.empty() ? nullptr : credentials.password.c_str()),
              "user name and password");
    }
    if (options_.broker.tls) {
        const TlsFiles& files = options_.tls;
        CheckTlsFiles(files);
        const char* cert = files.certFile.empty() ? nullptr : files.certFile.c_str();
        const char* key = files.keyFile.empty() ? nullptr : files.keyFile.c_str();
        if (files.caFile.empty()) {
            // The system's CAs by their folder as well: libmosquitto 2.0.11 trusts them by the
            // option alone on the first attempt only, and refuses every later one.
            const std::string folder = SystemCaFolder();
            check(mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1), "system CAs");
            check(mosquitto_tls_set(mosq_, nullptr, folder.c_str(), cert, key, nullptr),
                  "the system's CA folder '" + folder + "'");
        } else {
            check(mosquitto_tls_set(mosq_, files.caFile.c_str(), nullptr, cert, key, nullptr),
                  "CA file '" + files.caFile + "'");
        }
        // The broker's name or address must be the one its certificate names.
        check(mosquitto_tls_insecure_set(mosq_, false), "TLS host check");
    } else if (!options_.tls.caFile.empty() || !options_.tls.certFile.empty()) {
        throw std::invalid_argument("MQTT: CA and client certificates go with mqtts:// only; "
                                    "with mqtt:// everything, the password too, goes in clear");
    }
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_publish_callback_set(mosq_, OnPublish);
}

// ---- the caller's side ----

void Publisher::Session::publish(const Reading& given, bool live) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Reading reading = given;
        if (live) {
            reading.sample = nextSample_++;
            reading.runMs = runMs_;
        } else {
            ++replayed_;
        }
        if (connected_) pace_.arrived();
        if (queue_.push(reading)) sayOnce(TroubleKind::Dropping, std::to_string(queue_.limit()));
        handOn();
        if (troubles_.empty()) return;
    }
    // Said at once, not after the pause between two connection attempts.
    wake_.notify_all();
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
    return queue_.size() + unacknowledged_;
}

PublisherCounts Publisher::Session::counts() const {
    std::lock_guard lock(mutex_);
    PublisherCounts counts;
    counts.published = nextSample_ - 1;
    counts.replayed = replayed_;
    counts.delivered = delivered_;
    counts.dropped = queue_.dropped();
    counts.waiting = queue_.size() + unacknowledged_;
    counts.connectAttempts = connectAttempts_;
    counts.connected = connected_;
    return counts;
}

// Called with mutex_ held, on either thread.
void Publisher::Session::handOn() {
    while (mayHand_ && !queue_.empty() && unacknowledged_ < window_ && pace_.take(Steady::now())) {
        const Reading& reading = queue_.front();
        const std::string json = ReadingMessage(
            reading, options_.sensor, utcOffsetAt(reading.msSinceEpoch), runTextOf(reading.runMs));
        int mid = 0;
        const int result =
            mosquitto_publish(mosq_, &mid, options_.broker.topic.c_str(),
                              static_cast<int>(json.size()), json.data(), options_.qos, false);
        if (!LibraryHolds(result, options_.qos)) {
            // Not taken (no memory, say): the reading stays first in line for the next round.
            mayHand_ = false;
            break;
        }
        inFlight_.push_back(InFlight{mid, reading, false});
        ++unacknowledged_;
        queue_.pop();
    }
}

// Called with mutex_ held: how long the next mosquitto_loop() may wait, shorter while a
// backlog waits for its pace.
int Publisher::Session::loopMilliseconds() {
    if (!mayHand_ || queue_.empty() || unacknowledged_ >= window_) return kLoopMilliseconds;
    const auto until = std::chrono::ceil<std::chrono::milliseconds>(pace_.untilNext(Steady::now()));
    return static_cast<int>(std::clamp<long long>(until.count(), 1, kLoopMilliseconds));
}

// Called with mutex_ held, once a connection has ended. With QoS 0, libmosquitto forgets what
// it had not written yet; those readings go again first, on the next connection.
void Publisher::Session::takeBackUnsent() {
    if (options_.qos != 0) return;
    for (auto it = inFlight_.rbegin(); it != inFlight_.rend(); ++it)
        if (!it->acknowledged) queue_.putBack(it->reading);
    inFlight_.clear();
    unacknowledged_ = 0;
}

// Called with mutex_ held.
const std::string& Publisher::Session::runTextOf(std::int64_t runMs) {
    if (runMs == runMs_) return runText_;
    if (runMs != otherRunMs_) {
        otherRunMs_ = runMs;
        otherRunText_ = RunText(runMs);
    }
    return otherRunText_;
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

void Publisher::Session::deliverReports() {
    std::vector<std::string> messages;
    std::vector<std::pair<std::int64_t, std::uint64_t>> acknowledged;
    {
        std::lock_guard lock(mutex_);
        messages.swap(troubles_);
        acknowledged.swap(acknowledged_);
    }
    // An exception has nowhere to go on this thread but std::terminate; publishing goes on
    // without that one report.
    if (onTrouble_) {
        for (const std::string& message : messages) {
            try {
                onTrouble_(message);
            } catch (...) {
            }
        }
    }
    if (options_.onAcknowledged) {
        for (const auto& [run, sample] : acknowledged) {
            try {
                options_.onAcknowledged(run, sample);
            } catch (...) {
            }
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
                          static_cast<int>(strlen(kOnline)), kOnline, kStatusQos,
                          true) == MOSQ_ERR_SUCCESS)
        session.statusMids_.push_back(mid);
    // libmosquitto sends the readings it still holds once this callback returns; new ones
    // follow when those are acknowledged (OnPublish), so that none overtakes them.
    session.mayHand_ = session.unacknowledged_ == 0;
    session.handOn();
}

void Publisher::Session::OnDisconnect(mosquitto*, void* self, int) {
    auto& session = *static_cast<Session*>(self);
    std::lock_guard lock(session.mutex_);
    session.connected_ = false;
    session.mayHand_ = false;
    session.pace_.connectionLost();
}

void Publisher::Session::OnPublish(mosquitto*, void* self, int mid) {
    auto& session = *static_cast<Session*>(self);
    std::lock_guard lock(session.mutex_);
    const auto found = std::find_if(session.inFlight_.begin(), session.inFlight_.end(),
                                    [mid](const InFlight& sent) { return sent.mid == mid; });
    if (found == session.inFlight_.end()) {
        std::erase(session.statusMids_, mid);
        return;
    }
    if (found->acknowledged) return;
    found->acknowledged = true;
    --session.unacknowledged_;
    ++session.delivered_;
    while (!session.inFlight_.empty() && session.inFlight_.front().acknowledged) {
        const Reading& done = session.inFlight_.front().reading;
        if (session.options_.onAcknowledged) {
            auto& reports = session.acknowledged_;
            if (!reports.empty() && reports.back().first == done.runMs)
                reports.back().second = done.sample;
            else
                reports.emplace_back(done.runMs, done.sample);
        }
        session.inFlight_.pop_front();
    }
    if (session.connected_ && session.unacknowledged_ == 0) session.mayHand_ = true;
    session.handOn();
    if (session.queue_.empty() && session.unacknowledged_ == 0)
        session.said_.reset(static_cast<std::size_t>(TroubleKind::Dropping));
}

void Publisher::Session::OnLog(mosquitto* mosq, void*, int level, const char* text) {
    if (level != MOSQ_LOG_ERR || t_connectLog == nullptr || text == nullptr) return;
    ConnectLog& log = *t_connectLog;
    log.lastError = text;
    if (std::strstr(text, "host name verification failed") != nullptr) log.hostMismatch = true;
    // While OpenSSL's error is logged, the handshake it ended is still there to ask why.
    if (auto* ssl = static_cast<SSL*>(mosquitto_ssl_get(mosq))) {
        const long verified = SSL_get_verify_result(ssl);
        if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH)
            log.hostMismatch = true;
        else if (verified != X509_V_OK)
            log.verifyError = X509_verify_cert_error_string(verified);
    }
}

// ---- the network thread ----

bool Publisher::Session::flushedOrLate() const {
    return (queue_.empty() && unacknowledged_ == 0) || Steady::now() >= flushDeadline_;
}

void Publisher::Session::run() {
    t_connectLog = &connectLog_;
    std::chrono::milliseconds retry = options_.firstRetry;
    std::minstd_rand jitter{std::random_device{}()};
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && flushedOrLate()) break;
        }
        if (connectAndServe(retry)) break;
        deliverReports();
        const auto extra = std::uniform_int_distribution<long long>(0, retry.count() / 4)(jitter);
        waitBeforeRetry(retry + std::chrono::milliseconds(extra));
        retry = std::min(retry * 2, options_.lastRetry);
    }
    {
        std::lock_guard lock(mutex_);
        const std::string loss =
            LossText(options_.broker, queue_.dropped(), queue_.size() + unacknowledged_);
        if (!loss.empty()) troubles_.push_back(loss);
    }
    deliverReports();
}

std::string Publisher::Session::tlsReason() const {
    if (connectLog_.hostMismatch)
        return "host name mismatch: the broker's certificate is not for '" + options_.broker.host +
               "'";
    if (!connectLog_.verifyError.empty())
        return "certificate verify failed: " + connectLog_.verifyError;
    return connectLog_.lastError.empty() ? "TLS error" : connectLog_.lastError;
}

// One connection, from the attempt to its end. Returns true when the publisher is done.
bool Publisher::Session::connectAndServe(std::chrono::milliseconds& retry) {
    {
        std::lock_guard lock(mutex_);
        ++connectAttempts_;
        connackCode_ = -1;
    }
    connectLog_ = ConnectLog{};
    // libmosquitto's log says why a TLS handshake failed. It is wanted while connecting only:
    // once connected it would format a line for every message sent (OnConnect ends it).
    mosquitto_log_callback_set(mosq_, OnLog);
    const Steady::time_point began = Steady::now();
    int result = mosquitto_connect_async(mosq_, options_.broker.host.c_str(), options_.broker.port,
                                         static_cast<int>(options_.keepAlive.count()));
    int systemError = errno;
    // The first reason the system gave for the connection, before later symptoms (EPIPE).
    int connectionError = IsConnectionError(systemError) ? systemError : 0;
    bool everConnected = false;
    bool timedOut = false;
    int wait = kLoopMilliseconds;
    while (result == MOSQ_ERR_SUCCESS) {
        result = mosquitto_loop(mosq_, wait, 1);
        systemError = errno;
        if (connectionError == 0 && IsConnectionError(systemError)) connectionError = systemError;
        bool connected = false;
        bool finish = false;
        {
            std::lock_guard lock(mutex_);
            handOn(); // what the pace lets go since the last round
            wait = loopMilliseconds();
            connected = connected_;
            finish = stopping_ && flushedOrLate();
        }
        deliverReports();
        if (connected && !everConnected) {
            everConnected = true;
            retry = options_.firstRetry;
        }
        if (result != MOSQ_ERR_SUCCESS) break;
        if (finish) {
            if (connected) goodbye();
            return true;
        }
        if (!everConnected && options_.broker.tls) {
            if (const std::optional<int> failed = FailedConnection(mosquitto_socket(mosq_))) {
                if (*failed != 0) connectionError = *failed;
                result = connectionError != 0 ? MOSQ_ERR_ERRNO : MOSQ_ERR_CONN_LOST;
                systemError = connectionError;
                break;
            }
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
        pace_.connectionLost();
        takeBackUnsent();
    }
    // A connection that worked and then broke is not news yet: the next attempt says
    // whether the broker is really away.
    if (!everConnected) {
        AttemptFailure attempt;
        attempt.result = result;
        attempt.systemError =
            result == MOSQ_ERR_ERRNO && connectionError != 0 ? connectionError : systemError;
        attempt.timedOut = timedOut;
        if (result == MOSQ_ERR_TLS) attempt.tlsReason = tlsReason();
        if (result == MOSQ_ERR_EAI) attempt.lookupReason = LookupFailure(options_.broker.host);
        {
            std::lock_guard lock(mutex_);
            attempt.connackCode = connackCode_;
        }
        const ConnectionFailure failure = DescribeConnectionFailure(attempt);
        std::lock_guard lock(mutex_);
        sayOnce(failure.kind, failure.reason);
    }
    return false;
}

// A clean end: "offline" in place of "online", then DISCONNECT, so the will is not sent.
void Publisher::Session::goodbye() {
    mosquitto_publish(mosq_, nullptr, statusTopic_.c_str(), static_cast<int>(strlen(kOffline)),
                      kOffline, kStatusQos, true);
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
        if (!troubles_.empty()) {
            lock.unlock();
            deliverReports();
            lock.lock();
            continue;
        }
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
    Reading reading;
    reading.msSinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(takenAt.time_since_epoch()).count();
    reading.value = value;
    reading.value2 = value2;
    session_->publish(reading, true);
}

void Publisher::replay(const Reading& reading) {
    session_->publish(reading, false);
}

std::int64_t Publisher::runStartedMs() const {
    return session_->runStartedMs();
}

std::size_t Publisher::stop(std::chrono::milliseconds flushFor) {
    return session_->stop(flushFor);
}

PublisherCounts Publisher::counts() const {
    return session_->counts();
}

bool PublishingBuiltIn() {
    return true;
}

} // namespace publish
