#include "app/HeadlessRun.h"

#include "acquisition/PeriodConversion.h"
#include "acquisition/serial/SystemSerialPort.h"
#include "app/MainWindow.h"
#include "journal/JournalRecovery.h"
#include "journal/JournalState.h"
#include "datalog/LogLine.h"
#include "numbers/DecimalSeparator.h"

#include <QFile>
#include <QTime>

#include <cstdio>

namespace {

constexpr const char* kSimulationPort = "COM0";

// Nothing to show with no window.
struct NoReadout final : ReadoutTarget {
    void setValue(double) override {}
    void setVisible(bool) override {}
};
struct NoChart final : ChartTarget {
    void addPoint(int, double, double) override {}
};

NoReadout noReadout;
NoChart noChart;

void Say(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

bool EndsWithLineBreak(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return true;
    file.seek(file.size() - 1);
    return file.read(1) == "\n";
}

} // namespace

// The log as lines appended to a file, or written to standard output.
class HeadlessRun::LogLines final : public LogTarget {
public:
    explicit LogLines(const QString& path)
        : breakFirst_(!path.isEmpty() && !EndsWithLineBreak(path)) {
        if (!path.isEmpty())
            journal_ = std::make_unique<journal::Journal>(
                journal::Journal::AppendingTo{path},
                [](const QString& message) { Say(message.toStdString()); });
    }

    void appendLogLine(float value) override {
        append(datalog::LogLine(value, numbers::ReadDecimalSeparator(), QTime::currentTime()) +
               u'\n');
    }
    // `text` with '\n' breaks, whole lines.
    void append(const QString& text) {
        const QString piece = breakFirst_ ? u'\n' + text : text;
        breakFirst_ = false;
        if (journal_) {
            journal_->append(piece);
        } else {
            std::fputs(
                QString(piece).replace(u'\n', QStringLiteral("\r\n")).toLocal8Bit().constData(),
                stdout);
            std::fflush(stdout);
        }
    }
    void flush() {
        if (journal_) journal_->tick();
    }
    QString where() const {
        return journal_ ? journal_->path() : QStringLiteral("standard output");
    }

private:
    std::unique_ptr<journal::Journal> journal_; // none: the lines go to standard output
    bool breakFirst_;
};

HeadlessRun::HeadlessRun(const CommandLine& options, std::unique_ptr<publish::Publisher> publisher)
    : options_(options), serial_(MakeSystemSerialPort()), portByName_(*serial_), port_(portByName_),
      log_(std::make_unique<LogLines>(options.logFile)), publisher_(std::move(publisher)) {
    state_.SensorKind = TForm1::kBuildSensorKind;
    publishedLog_ = std::make_unique<PublishedLog>(*log_);
    publishedLog_->publishTo(publisher_.get());
    const ReadingTargets targets{noReadout, noReadout, noChart, *publishedLog_};
    simulation_ = std::make_unique<SimulatedReading>(state_, targets);
    cycle_ = std::make_unique<AcquisitionCycle>(state_, port_, targets, *simulation_);
    QObject::connect(&timer_, &AcquisitionTimer::tick, [this] { tick(); });
}

HeadlessRun::~HeadlessRun() {
    stop();
}

void HeadlessRun::start() {
    restoreUnfinishedRun();
    const QString period = *options_.period;
    std::uint32_t interval = 0;
    for (const char separator : {'.', numbers::ReadDecimalSeparator()}) {
        try {
            interval = PeriodToInterval(period.toStdString(), separator);
            break;
        } catch (const std::runtime_error&) {
        }
    }
    timer_.setInterval(interval);
    openPort();
    timer_.setEnabled(true);
}

void HeadlessRun::restoreUnfinishedRun() {
    const auto runs = journal::FindUnfinishedRuns(TForm1::DefaultJournalFolder());
    if (runs.empty()) return;
    const journal::UnfinishedRun& run = runs.front();
    const journal::JournalText journal = journal::ReadJournal(run.path);
    if (!journal.text.isEmpty())
        log_->append(journal.text.endsWith(u'\n') ? journal.text : journal.text + u'\n');
    log_->flush();
    Say("Restored " + std::to_string(journal.lines) + " unsaved lines of the run started " +
        run.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() + " (" +
        run.path.toStdString() + ") into " + log_->where().toStdString() +
        ", without asking: no window is there to ask.");
    // Its lines are in this run's log now.
    QFile::remove(run.path);
    QFile::remove(journal::StatePathOf(run.path));
}

void HeadlessRun::openPort() {
    const std::string name = options_.port->toStdString();
    if (name == kSimulationPort) {
        state_.SimulationMode = true;
        return;
    }
    port_.SetDeviceName(name);
    try {
        port_.OpenPort();
        return;
    } catch (const PortOpenFailed& failed) {
        sayOnce(std::string("串口打开失败: ") + failed.what() + " (" + failed.detail() + ")");
    } catch (const std::exception& error) {
        sayOnce(std::string("串口打开失败: ") + error.what());
    }
    port_.waitForDevice(); // tried again, quietly, at every tick
}

void HeadlessRun::tick() {
    try {
        cycle_->tick();
    } catch (const std::exception& error) {
        sayOnce(error.what());
    }
    // A failure is said again only after readings came in between.
    if (state_.SampleCounter != readingsWhenSaid_) said_.clear();
}

void HeadlessRun::sayOnce(const std::string& text) {
    readingsWhenSaid_ = state_.SampleCounter;
    if (said_.insert(text).second) Say(text);
}

void HeadlessRun::stop() {
    timer_.setEnabled(false);
    log_->flush();
    if (publisher_) publisher_->stop();
    if (port_.IsPortOpen()) {
        try {
            port_.ClosePort();
        } catch (const std::exception&) {
        }
    }
}
