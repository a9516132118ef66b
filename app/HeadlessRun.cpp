#include "app/HeadlessRun.h"

#include "acquisition/serial/SystemSerialPort.h"
#include "numbers/DecimalSeparator.h"
#include "session/JournalFolder.h"
#include "session/PeriodRule.h"
#include "session/PortPolicy.h"
#include "session/UnfinishedRunRestore.h"

#include <cstdio>

namespace {

void Say(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

HeadlessRun::HeadlessRun(const CommandLine& options, std::unique_ptr<publish::Publisher> publisher,
                         protocol::SensorType sensor)
    : options_(options), serial_(MakeSystemSerialPort()), log_(options.logFile, Say),
      session_(state_, *serial_, {}, log_) {
    state_.SensorKind = sensor;
    session_.publishTo(std::move(publisher));
    QObject::connect(&timer_, &AcquisitionTimer::tick, [this] { tick(); });
}

HeadlessRun::~HeadlessRun() {
    stop();
}

void HeadlessRun::start() {
    if (const auto found = NewestUnfinishedRun(DefaultJournalFolder()))
        Say(RestoreIntoLogFile(found->run, log_));
    timer_.setInterval(PeriodInterval(options_.period->toStdString(),
                                      numbers::ReadDecimalSeparator()));
    if (const auto failure =
            OpenUnattended(session_.port(), state_, options_.port->toStdString()))
        sayOnce(*failure);
    timer_.setEnabled(true);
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

void HeadlessRun::stop() {
    timer_.setEnabled(false);
    log_.flush();
    if (session_.publisher()) session_.publisher()->stop();
    ReconnectingPort& port = session_.port();
    if (port.IsPortOpen()) {
        try {
            port.ClosePort();
        } catch (const std::exception&) {
        }
    }
}
