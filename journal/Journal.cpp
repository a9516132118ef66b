#include "journal/Journal.h"

#include "datalog/LineBreaks.h"
#include "datalog/LogFile.h"
#include "datalog/Utf8Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace journal {
namespace {

// Exactly the bytes a save of the same text writes.
QByteArray OnDisk(QStringView text) {
    return datalog::SavedBytes(text);
}

QString TroubleText(const QString& where, int error, bool logFile) {
    const QString reason = QString::fromLocal8Bit(std::generic_category().message(error));
    const QString text =
        logFile
            ? QStringLiteral("日志文件无法写入（%1）：%2\n读数暂存在内存中；恢复写入后会自动补齐。")
            : QStringLiteral(
                  "备份文件无法写入（%1）：%2\n读数照常记录在窗口中；备份恢复写入后会自动补齐。");
    return text.arg(reason, QDir::toNativeSeparators(where));
}

// Where a rewrite is written: hidden, and never taken for a journal (RunStartOf).
const QString kRewritePrefix = QStringLiteral(".opening-");

// A rewrite's file left by a run that died during an open: no process holds it any more.
void RemoveAbandonedRewrites(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kRewritePrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (!JournalFile::IsHeldElsewhere(path)) QFile::remove(path);
    }
}

} // namespace

JournalRewrite::~JournalRewrite() {
    if (!file_ || taken_) return;
    const QString path = file_->path();
    file_.reset();
    QFile::remove(path);
}

void JournalRewrite::write(QByteArrayView utf8) {
    if (utf8.isEmpty()) return;
    endsInBreak_ = utf8.back() == '\n';
    if (!file_ || error_ != 0) {
        breaks_ += utf8.count('\n');
        return;
    }
    bytes_.resize(0);
    if (datalog::IsAscii(utf8)) {
        breaks_ += datalog::AppendWithCrLf(utf8, bytes_);
    } else {
        breaks_ += utf8.count('\n');
        bytes_ = OnDisk(datalog::DecodedUtf8(utf8));
    }
    if (!file_->append(bytes_)) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    // Flushed as it goes, so that the disk writes while the open reads, and the flush at the
    // end has little left to do.
    written_ += bytes_.size();
    if (written_ - flushed_ >= kFlushEvery) {
        if (!file_->sync()) error_ = errno != 0 ? errno : EIO;
        flushed_ = written_;
    }
}

void JournalRewrite::finish() {
    if (file_ && error_ == 0 && !file_->sync()) error_ = errno != 0 ? errno : EIO;
    finished_ = true;
}

Journal::Journal(QString folder, QDateTime runStart, WholeLog wholeLog, TroubleReport onTrouble)
    : folder_(std::move(folder)), runStart_(std::move(runStart)), wholeLog_(std::move(wholeLog)),
      onTrouble_(std::move(onTrouble)) {}

Journal::Journal(AppendingTo file, TroubleReport onTrouble)
    : appendingTo_(std::move(file.path)), onTrouble_(std::move(onTrouble)) {}

Journal::~Journal() {
    // Left for the next start to find, flushed so that a power cut soon after loses nothing.
    if (file_ && unsynced_ && !failing_) file_->sync();
}

QString Journal::path() const {
    return file_ ? file_->path() : QString();
}

void Journal::append(QStringView piece) {
    countAppended(piece);
    encodeAppended(piece);
    if (failing_) {
        if (!rewriteWhole_) pending_ += appended_;
        return;
    }
    write(appended_);
}

// A tick's line is ASCII: its bytes are made on the stack, then in a buffer kept from tick to tick.
void Journal::encodeAppended(QStringView piece) {
    QVarLengthArray<char, 64> ascii;
    for (const QChar c : piece) {
        if (c.unicode() >= 0x80) {
            appended_ = OnDisk(piece);
            return;
        }
        ascii.append(static_cast<char>(c.unicode()));
    }
    appended_.resize(0);
    datalog::AppendWithCrLf(QByteArrayView(ascii.data(), ascii.size()), appended_);
}

void Journal::write(const QByteArray& bytes) {
    // A log file someone removed is made again before the line goes anywhere.
    if (appendsOnly() && file_ && !file_->isStillInPlace()) file_.reset();
    if (!ensureFile()) {
        const int error = errno;
        if (appendsOnly())
            pending_ = bytes;
        else
            rewriteWhole_ = true;
        fail(error);
        return;
    }
    if (!file_->append(bytes)) {
        pending_ = bytes;
        rewriteWhole_ = false;
        fail(errno);
        return;
    }
    unsynced_ = true;
}

void Journal::replace(QStringView text, qint64 firstChangedLine) {
    countLines(text);
    state_.savedLines = std::min(state_.savedLines, firstChangedLine);
    rewriteWhole(OnDisk(text));
}

void Journal::startOver(QStringView text) {
    countLines(text);
    state_.savedLines = lineCount();
    rewriteWhole(OnDisk(text));
}

std::unique_ptr<JournalRewrite> Journal::beginRewrite() {
    std::unique_ptr<JournalRewrite> rewrite(new JournalRewrite);
    if (appendsOnly() || !QDir().mkpath(folder_)) {
        rewrite->error_ = errno != 0 ? errno : EIO;
        return rewrite;
    }
    RemoveAbandonedRewrites(folder_);
    for (int attempt = 0; attempt < 100 && !rewrite->file_; ++attempt) {
        rewrite->file_ =
            JournalFile::Create(QDir(folder_).filePath(kRewritePrefix + QString::number(attempt)));
        if (!rewrite->file_ && errno != EEXIST) break;
    }
    if (!rewrite->file_) rewrite->error_ = errno != 0 ? errno : EIO;
    return rewrite;
}

void Journal::startOver(JournalRewrite& rewrite) {
    breaks_ = rewrite.breaks_;
    endsInBreak_ = rewrite.endsInBreak_;
    state_.savedLines = lineCount();
    if (rewrite.file_ && rewrite.finished_ && rewrite.error_ == 0 && ensureFile() &&
        file_->replaceWith(*rewrite.file_)) {
        rewrite.taken_ = true;
        // The whole log is in the file now: whatever was waiting to be written is in it too.
        recovered();
        rewriteWhole_ = false;
        pending_.clear();
        unsynced_ = false;
        noteSynced();
        saveState();
        return;
    }
    const int error = rewrite.error_ != 0 ? rewrite.error_ : errno;
    rewriteWhole_ = true;
    pending_.clear();
    if (!failing_) fail(error);
}

void Journal::rewriteWhole(const QByteArray& bytes) {
    if (!failing_ && ensureFile() && file_->replaceWith(bytes)) {
        unsynced_ = false;
        noteSynced();
        saveState();
        return;
    }
    const int error = errno;
    rewriteWhole_ = true;
    pending_.clear();
    if (!failing_) fail(error);
}

void Journal::markSaved() {
    state_.savedLines = lineCount();
    if (file_ && !failing_ && file_->sync()) {
        unsynced_ = false;
        noteSynced();
    }
    saveState();
}

bool Journal::adopt(const QString& path, qint64 soundBytes, qint64 lines, bool endsInBreak) {
    std::unique_ptr<JournalFile> file = JournalFile::Open(path);
    if (!file) return false;
    if (file->size() > soundBytes) file->truncate(soundBytes);
    if (file_) discard(); // nothing of this run was written yet that the restored log lacks
    file_ = std::move(file);
    endsInBreak_ = endsInBreak || lines == 0;
    breaks_ = lines - (endsInBreak_ ? 0 : 1);
    state_ = ReadJournalState(path);
    // What is in the file now is what the run kept; flushed, it is known to be on the disk.
    if (file_->sync()) noteSynced();
    saveState();
    return true;
}

void Journal::tick() {
    if (failing_) {
        repair();
        return;
    }
    if (!file_) return;
    if (!file_->isStillInPlace()) {
        if (appendsOnly()) {
            file_.reset(); // made again at the next line
            return;
        }
        rewriteWhole_ = true;
        pending_.clear();
        fail(ENOENT);
        return;
    }
    if (unsynced_) {
        if (!file_->sync()) {
            rewriteWhole_ = !appendsOnly();
            fail(errno);
            return;
        }
        unsynced_ = false;
        noteSynced();
    }
    if (state_ != stateOnDisk_) saveState();
}

void Journal::repair() {
    if (appendsOnly() && (!file_ || !file_->isStillInPlace())) {
        file_.reset();
        if (!ensureFile()) return;
    }
    if (!rewriteWhole_ && file_ && file_->isStillInPlace()) {
        if (!file_->append(pending_)) return;
        pending_.clear();
        unsynced_ = true;
        recovered();
        return;
    }
    // The file, or its folder, is gone: the log is written again into a new one.
    if (file_ && !file_->isStillInPlace()) file_.reset();
    if (!ensureFile() || !file_->replaceWith(OnDisk(wholeLog_()))) return;
    rewriteWhole_ = false;
    pending_.clear();
    unsynced_ = false;
    noteSynced();
    recovered();
    saveState();
}

// The file as it stands has reached the disk: its size and its line breaks go in the state.
void Journal::noteSynced() {
    state_.syncedBytes = file_->size();
    state_.syncedBreaks = breaks_;
}

void Journal::discard() {
    if (!file_) return;
    const QString path = file_->path();
    file_.reset();
    QFile::remove(path);
    QFile::remove(StatePathOf(path));
    failing_ = false;
    pending_.clear();
}

bool Journal::ensureFile() {
    if (file_) return true;
    if (appendsOnly()) {
        const QString folder = QFileInfo(appendingTo_).absolutePath();
        if (!QDir().mkpath(folder)) return false;
        file_ = JournalFile::OpenForAppending(appendingTo_);
        return file_ != nullptr;
    }
    if (!QDir().mkpath(folder_)) return false;
    // Two runs started in the same second get names of their own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_ = JournalFile::Create(QDir(folder_).filePath(JournalFileName(runStart_, attempt)));
        if (file_) {
            stateOnDisk_ = {};
            saveState();
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void Journal::fail(int error) {
    const bool firstOfItsKind = !failing_;
    failing_ = true;
    if (firstOfItsKind && onTrouble_)
        onTrouble_(TroubleText(appendsOnly() ? appendingTo_
                               : file_       ? file_->path()
                                             : folder_,
                               error != 0 ? error : EIO, appendsOnly()));
}

void Journal::recovered() {
    failing_ = false;
}

void Journal::saveState() {
    if (appendsOnly()) return;
    if (file_ && WriteJournalState(file_->path(), state_)) stateOnDisk_ = state_;
}

void Journal::countLines(QStringView text) {
    breaks_ = text.count(u'\n');
    endsInBreak_ = text.isEmpty() || text.endsWith(u'\n');
}

void Journal::countAppended(QStringView piece) {
    breaks_ += piece.count(u'\n');
    if (!piece.isEmpty()) endsInBreak_ = piece.endsWith(u'\n');
}

qint64 Journal::lineCount() const {
    return breaks_ + (endsInBreak_ ? 0 : 1);
}

} // namespace journal
