#include "session/LogFileSink.h"

#include "datalog/LineBreaks.h"
#include "datalog/LogLine.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "numbers/DecimalSeparator.h"
#include "session/JournaledReading.h"
#include "session/LocalMoment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

// How far back from its end a log file is read for damage at start.
constexpr qint64 kTailBytes = qint64{1} << 20;

QString Reason(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error != 0 ? error : EIO));
}

// A name beside `path` that no file has yet: "<name>-<what>-<now>.<suffix>".
QString FreshNameBeside(const QString& path, const QString& what) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int attempt = 0;; ++attempt) {
        QString name = info.completeBaseName() + u'-' + what + u'-' + stamp;
        if (attempt > 0) name += QStringLiteral("-%1").arg(attempt + 1);
        const QString candidate = info.dir().filePath(name + suffix);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

} // namespace

LogFileSink::LogFileSink(const QString& path, TroubleReport onTrouble, const QString& journalFolder,
                         std::uint8_t sensorKind, const QDateTime& runStart)
    : path_(path), journalFolder_(journalFolder), onTrouble_(std::move(onTrouble)) {
    if (path.isEmpty()) return;
    journal_ = std::make_unique<journal::Journal>(
        journal::Journal::OfSession{}, journalFolder,
        runStart.isValid() ? runStart : QDateTime::currentDateTime(), onTrouble_, sensorKind);
    if (QFileInfo::exists(path)) setAsideDamagedEnd();
    journal::JournalFiles().makeFolder(QFileInfo(path).absolutePath());
    openFile();
}

void LogFileSink::openFile() {
    newFile_ = !QFileInfo::exists(path_);
    logFile_ = journal::JournalFile::OpenForAppending(path_);
    durableBytes_ = logFile_ ? logFile_->size() : 0;
    breakFirst_ = false;
    if (logFile_ && logFile_->size() > 0) {
        QFile file(path_);
        if (file.open(QIODevice::ReadOnly) && file.seek(logFile_->size() - 1))
            breakFirst_ = file.read(1) != "\n";
    }
}

void LogFileSink::reopen() {
    if (!journal_) return;
    // Every line so far is in the file being let go of, on its disk, before it goes.
    flush();
    if (!unflushed_.isEmpty()) return; // a failed file: its lines already go elsewhere
    logFile_.reset();
    openFile();
    if (!logFile_) {
        say(QStringLiteral("%1 could not be opened again; the next lines go to a file beside it.")
                .arg(QDir::toNativeSeparators(path_)));
        return;
    }
    // A kill from here on finds the lines after this in the file of this name, not the old one.
    journal_->markSavedTo(QFileInfo(path_).absoluteFilePath(), logFile_->size());
    journal_->tick();
}

LogFileSink::~LogFileSink() = default;

// Zero bytes a power cut left at the end, or a last line cut short, would stand between the
// file's lines and the new ones: they are moved into a file of their own, and said.
void LogFileSink::setAsideDamagedEnd() {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const qint64 size = file.size();
    const qint64 start = std::max<qint64>(0, size - kTailBytes);
    if (!file.seek(start)) return;
    const QByteArray tail = file.readAll();
    qint64 good = tail.size();
    const qsizetype zero = tail.indexOf('\0');
    if (zero >= 0) good = tail.lastIndexOf('\n', zero) + 1;
    if (good > 0 && tail[good - 1] != '\n') {
        // A last line without its break is kept only when it is a whole reading.
        const qsizetype lineStart = tail.lastIndexOf('\n', good - 1) + 1;
        QByteArray last = tail.mid(lineStart, good - lineStart);
        if (last.endsWith('\r')) last.chop(1);
        if (!datalog::IsWholeLogLine(std::string_view(last.constData(), std::size_t(last.size()))))
            good = lineStart;
    }
    if (good == tail.size()) return;
    file.close();
    const QString aside = FreshNameBeside(path_, QStringLiteral("damaged"));
    QFile keep(aside);
    std::unique_ptr<journal::JournalFile> log = journal::JournalFile::Open(path_);
    if (!keep.open(QIODevice::WriteOnly) || keep.write(tail.mid(good)) != tail.size() - good ||
        !keep.flush() || !log || !log->truncate(start + good) || !log->sync()) {
        say(QStringLiteral(
                "The end of %1 is damaged and could not be set aside; new lines follow it.")
                .arg(QDir::toNativeSeparators(path_)));
        return;
    }
    say(QStringLiteral("The end of %1 was damaged (%2 bytes after its last whole line): set aside "
                       "in %3; new lines follow its last whole line.")
            .arg(QDir::toNativeSeparators(path_))
            .arg(tail.size() - good)
            .arg(QDir::toNativeSeparators(aside)));
}

void LogFileSink::take(const Reading& reading) {
    const QString line = datalog::LogLine(reading.value1, numbers::ReadDecimalSeparator(),
                                          TimeOfDay(reading.taken)) +
                         u'\n';
    const QString piece = breakFirst_ ? u'\n' + line : line;
    breakFirst_ = false;
    if (!journal_) {
        std::fputs(datalog::WithCrLfLineBreaks(piece).toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return;
    }
    journal_->appendReading(JournaledReading(reading), piece);
    write(datalog::WithCrLfLineBreaks(piece).toLocal8Bit());
}

void LogFileSink::write(const QByteArray& bytes) {
    unflushed_ += bytes;
    if (!logFile_) return; // waits in memory for a file that takes it
    if (!logFile_->append(bytes)) failOver(errno);
}

// The file lost what it was given, or may have: it is not written again. Everything since its
// last good flush goes, with every later line, to a new file beside it.
void LogFileSink::failOver(int error) {
    const QString failed = path_;
    // What it may hold past its last good flush is cut back, so far as it still lets us: those
    // lines go to the new file, and must not be found twice.
    if (logFile_) logFile_->truncate(durableBytes_);
    logFile_.reset();
    const QString fresh = FreshNameBeside(failed, QStringLiteral("continued"));
    std::unique_ptr<journal::JournalFile> file = journal::JournalFile::Create(fresh);
    if (!file || !file->append(unflushed_)) {
        if (!failedOver_)
            say(QStringLiteral(
                    "日志文件无法写入（%1）：%2\n读数暂存在内存中；恢复写入后会自动补齐。")
                    .arg(Reason(error), QDir::toNativeSeparators(failed)));
        failedOver_ = true;
        if (file) {
            file.reset();
            journal::JournalFiles().remove(fresh);
        }
        return;
    }
    logFile_ = std::move(file);
    path_ = fresh;
    durableBytes_ = 0;
    newFile_ = true;
    failedOver_ = false;
    say(QStringLiteral("%1 failed (%2) and is not written again: its lines not yet on the disk "
                       "and every later one go to %3.")
            .arg(QDir::toNativeSeparators(failed), Reason(error), QDir::toNativeSeparators(fresh)));
}

bool LogFileSink::flush() {
    if (!journal_) return false;
    journal_->tick();
    if (!logFile_) {
        failOver(EIO); // the lines waiting in memory, into a new file
        if (!logFile_) return false;
    }
    if (!unflushed_.isEmpty() || newFile_) {
        if (!logFile_->sync()) {
            failOver(errno);
            return false;
        }
        if (newFile_) {
            if (!journal::SyncFolderOf(path_)) return false;
            newFile_ = false;
        }
        unflushed_.clear();
        durableBytes_ = logFile_->size();
        journal_->markSavedTo(QFileInfo(path_).absoluteFilePath(), logFile_->size());
        journal_->tick();
    }
    return journal_->isDurable() || journal_->path().isEmpty();
}

void LogFileSink::acknowledged(std::uint64_t samples) {
    if (journal_) journal_->markAcknowledged(samples);
}

QString LogFileSink::end(bool allAcknowledged) {
    if (!journal_) return {};
    const bool durable = flush() && unflushed_.isEmpty();
    if (durable && allAcknowledged) {
        journal_->discard();
        return {};
    }
    journal_->tick();
    return journal_->path();
}

bool LogFileSink::restore(std::unique_ptr<journal::JournalFile> held, const QString& text) {
    if (!journal_ || !logFile_) return false;
    const QString piece = breakFirst_ && !text.isEmpty() ? u'\n' + text : text;
    if (!journal_->takeOver(std::move(held), piece, QFileInfo(path_).absoluteFilePath(),
                            logFile_->size()))
        return false;
    if (!piece.isEmpty()) breakFirst_ = false;
    write(datalog::WithCrLfLineBreaks(piece).toLocal8Bit());
    return true;
}

QString LogFileSink::where() const {
    return journal_ ? path_ : QStringLiteral("standard output");
}

void LogFileSink::say(const QString& text) const {
    if (onTrouble_) onTrouble_(text);
}
