#include "session/LogFileSink.h"

#include "datalog/LineBreaks.h"
#include "datalog/LogLine.h"
#include "journal/Journal.h"
#include "numbers/DecimalSeparator.h"
#include "session/LocalMoment.h"

#include <QFile>

#include <cstdio>

namespace {

bool EndsWithLineBreak(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return true;
    file.seek(file.size() - 1);
    return file.read(1) == "\n";
}

} // namespace

LogFileSink::LogFileSink(const QString& path, TroubleReport onTrouble)
    : path_(path), breakFirst_(!path.isEmpty() && !EndsWithLineBreak(path)) {
    if (!path.isEmpty())
        journal_ = std::make_unique<journal::Journal>(journal::Journal::AppendingTo{path},
                                                      std::move(onTrouble));
}

LogFileSink::~LogFileSink() = default;

void LogFileSink::take(const Reading& reading) {
    appendLines(datalog::LogLine(reading.value1, numbers::ReadDecimalSeparator(),
                                 TimeOfDay(reading.taken)) +
                u'\n');
}

void LogFileSink::appendLines(const QString& text) {
    const QString piece = breakFirst_ ? u'\n' + text : text;
    breakFirst_ = false;
    if (journal_) {
        journal_->append(piece);
        return;
    }
    std::fputs(datalog::WithCrLfLineBreaks(piece).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

bool LogFileSink::flush() {
    if (!journal_) return false;
    journal_->tick();
    return !journal_->isFailing() && !journal_->path().isEmpty();
}

QString LogFileSink::where() const {
    return journal_ ? path_ : QStringLiteral("standard output");
}
