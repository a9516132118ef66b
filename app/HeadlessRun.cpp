#include "app/HeadlessRun.h"

#include "acquisition/serial/SystemSerialPort.h"
#include "app/StopSignals.h"
#include "journal/JournalFile.h"
#include "numbers/DecimalSeparator.h"
#include "session/JournalFolder.h"
#include "session/JournaledReading.h"
#include "session/PeriodRule.h"
#include "session/PortPolicy.h"
#include "session/UnfinishedRunRestore.h"

#include <QDateTime>
#include <QDir>

#include <cstdio>

namespace {

constexpr int kFlushIntervalMs = 1000;

void Say(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

HeadlessRun::HeadlessRun(const CommandLine& options, std::unique_ptr<publish::Publisher> publisher,
                         protocol::SensorType sensor)
    : options_(options), serial_(MakeSystemSerialPort()),
      // The journal names the run as its published readings do, so that a later start can
      // publish what the broker never acknowledged under that run.
      log_(options.logFile, Say, DefaultJournalFolder(), JournaledSensorKind(sensor),
           publisher ? QDateTime::fromMSecsSinceEpoch(publisher->runStartedMs()) : QDateTime()),
      session_(state_, *serial_, {}, log_) {
    state_.SensorKind = sensor;
    session_.publishTo(std::move(publisher));
    QObject::connect(&timer_, &AcquisitionTimer::tick, [this] { tick(); });
    flushTimer_.setInterval(kFlushIntervalMs);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] { flush(); });
}

HeadlessRun::~HeadlessRun() {
    stop();
}

void HeadlessRun::start() {
    // Whatever the journals hold, polling begins.
    try {
        const auto found = NewestUnfinishedRun(DefaultJournalFolder());
        // Read before the restore takes the unfinished run's journal over.
        replayUnacknowledged(found ? &found->run : nullptr);
        if (found) Say(RestoreIntoLogFile(found->run, log_));
    } catch (const std::exception& error) {
        Say(QString::fromUtf8(error.what()));
    }
    // From here on, the broker acknowledges what it is given.
    acknowledged_ = state_.SampleCounter;
    if (session_.publisher()) log_.acknowledged(acknowledged_);
    flushTimer_.start();
#ifndef _WIN32
    // logrotate moves the file away and then asks for it to be let go of.
    if (log_.writesToFile()) OnReopenSignal([this] { log_.reopen(); });
#endif
    timer_.setInterval(
        PeriodInterval(options_.period->toStdString(), numbers::ReadDecimalSeparator()));
    if (const auto failure = OpenUnattended(session_.port(), state_, options_.port->toStdString()))
        sayOnce(*failure);
    timer_.setEnabled(true);
}

void HeadlessRun::replayUnacknowledged(const journal::UnfinishedRun* restored) {
    publish::Publisher* publisher = session_.publisher();
    if (!publisher || !log_.writesToFile()) return;
    replayed_ = TakeUnacknowledgedRuns(DefaultJournalFolder(), log_.where(), restored);
    std::size_t count = 0;
    for (const UnacknowledgedRun& run : replayed_) {
        for (const publish::Reading& reading : run.readings)
            publisher->replay(reading);
        count += run.readings.size();
    }
    if (count > 0)
        Say(QStringLiteral("%1 readings of earlier runs were never acknowledged by the broker: "
                           "they are published first.")
                .arg(count));
}

void HeadlessRun::tick() {
    try {
        session_.tick();
    } catch (const std::exception& error) {
        sayOnce(error.what());
    }
    // A failure is said again only after readings came in between.
    if (state_.SampleCounter != readingsWhenSaid_) said_.clear();
}

void HeadlessRun::sayOnce(const std::string& text) {
    readingsWhenSaid_ = state_.SampleCounter;
    if (said_.insert(text).second) Say(QString::fromStdString(text));
}

// The log file's lines made durable, and what the broker acknowledged recorded: with nothing
// waiting, every reading so far.
void HeadlessRun::flush() {
    log_.flush();
    if (const publish::Publisher* publisher = session_.publisher())
        if (publisher->counts().waiting == 0) {
            if (state_.SampleCounter != acknowledged_) {
                acknowledged_ = state_.SampleCounter;
                log_.acknowledged(acknowledged_);
            }
            forgetReplayed();
        }
}

// The earlier runs' journals owe the broker nothing more.
void HeadlessRun::forgetReplayed() {
    for (UnacknowledgedRun& run : replayed_) {
        if (!run.journal) continue;
        const QString path = run.journal->path();
        run.journal.reset();
        journal::JournalFiles().remove(path);
    }
    replayed_.clear();
}

void HeadlessRun::stop() {
    if (stopped_) return;
    stopped_ = true;
    timer_.setEnabled(false);
    flushTimer_.stop();
    const std::size_t unacknowledged =
        session_.publisher() ? session_.publisher()->stop() : std::size_t{0};
    if (unacknowledged == 0) forgetReplayed();
    const QString kept = log_.end(unacknowledged == 0);
    if (!kept.isEmpty())
        Say(QStringLiteral("The run's journal stays in %1: %2")
                .arg(QDir::toNativeSeparators(kept),
                     unacknowledged > 0
                         ? QStringLiteral("%1 readings were never acknowledged by the broker.")
                               .arg(unacknowledged)
                         : QStringLiteral("not every line is safely in %1.").arg(log_.where())));
    ReconnectingPort& port = session_.port();
    if (port.IsPortOpen()) {
        try {
            port.ClosePort();
        } catch (const std::exception&) {
        }
    }
}
