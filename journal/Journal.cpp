#include "journal/Journal.h"

#include "journal/JournalNames.h"
#include "journal/JournalRecovery.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace journal {
namespace {

QString TroubleText(const QString& where, int error) {
    const QString reason = QString::fromLocal8Bit(std::generic_category().message(error));
    return QStringLiteral(
               "备份文件无法写入（%1）：%2\n读数照常记录在窗口中；备份恢复写入后会自动补齐。")
        .arg(reason, QDir::toNativeSeparators(where));
}

int ErrorOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

QByteArray Utf8(QStringView text) {
    return text.toUtf8();
}

// A rewrite's file left by a run that died during an open: no process holds it any more.
void RemoveAbandonedRewrites(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kRewritePrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (!JournalFile::IsHeldElsewhere(path)) JournalFiles().remove(path);
    }
}

// Past this, the window's journal is written anew from its text after an edit, so that a long
// run of edits does not keep every whole text it ever had.
constexpr qint64 kCompactAbove = qint64{64} << 20;

} // namespace

QString BesidePathOf(const QString& journalPath) {
    return journalPath + kBesideSuffix;
}

JournalRewrite::~JournalRewrite() {
    if (!file_ || taken_) return;
    const QString path = file_->path();
    file_.reset();
    JournalFiles().remove(path);
}

void JournalRewrite::write(QByteArrayView utf8) {
    if (utf8.isEmpty()) return;
    endsInBreak_ = utf8.back() == '\n';
    breaks_ += utf8.count('\n');
    if (!file_ || error_ != 0) return;
    bytes_.resize(0);
    if (!started_)
        AppendWholeText(bytes_, salt_, kind_, savedLines_, utf8);
    else
        AppendText(bytes_, salt_, utf8);
    started_ = true;
    put();
    // Flushed as it goes, so that the disk writes while the open reads, and the flush at the
    // end has little left to do.
    if (error_ == 0 && written_ - flushed_ >= kFlushEvery) {
        if (!file_->sync()) error_ = ErrorOr(EIO);
        flushed_ = written_;
    }
}

void JournalRewrite::put() {
    if (!file_->append(bytes_)) {
        error_ = ErrorOr(EIO);
        return;
    }
    written_ += bytes_.size();
}

void JournalRewrite::finish() {
    if (file_ && error_ == 0) {
        bytes_.resize(0);
        if (!started_) AppendWholeText(bytes_, salt_, kind_, savedLines_, {});
        if (markSaved_) AppendSaved(bytes_, salt_);
        put();
        if (error_ == 0 && !file_->sync()) error_ = ErrorOr(EIO);
    }
    finished_ = true;
}

struct Journal::Rewriting {
    std::unique_ptr<JournalRewrite> rewrite;
    std::atomic<bool> done{false};
};

Journal::Journal(QString folder, QDateTime runStart, WholeLog wholeLog, TroubleReport onTrouble,
                 std::uint8_t sensorKind)
    : folder_(std::move(folder)), runStart_(std::move(runStart)),
      identity_(
          RunIdentity::New(runStart_.toMSecsSinceEpoch(), runStart_.offsetFromUtc(), sensorKind)),
      wholeLog_(std::move(wholeLog)), onTrouble_(std::move(onTrouble)), compactFloor_(kCompactAbove),
      flusher_(std::make_unique<JournalFlusher>(JournalFlusher::Mode::Inline)) {}

Journal::Journal(OfSession, QString folder, QDateTime runStart, TroubleReport onTrouble,
                 std::uint8_t sensorKind)
    : folder_(std::move(folder)), runStart_(std::move(runStart)),
      identity_(
          RunIdentity::New(runStart_.toMSecsSinceEpoch(), runStart_.offsetFromUtc(), sensorKind)),
      onTrouble_(std::move(onTrouble)), compactFloor_(kCompactAbove),
      flusher_(std::make_unique<JournalFlusher>(JournalFlusher::Mode::Inline)) {}

Journal::~Journal() {
    // Left for the next start to find, flushed so that a power cut soon after loses nothing: the
    // flusher ends only once what was asked is done.
    cancelRewrite();
    if (file_ && !failing_ && (unsynced_ || folderUnsynced_)) askFlush();
}

void Journal::flushOnOwnThread(TextSnapshot snapshot) {
    flusher_ = std::make_unique<JournalFlusher>(JournalFlusher::Mode::OwnThread);
    ownThread_ = true;
    snapshot_ = std::move(snapshot);
    follow();
}

bool Journal::isDurable() const {
    return file_ && !failing_ && !unsynced_ && !folderUnsynced_ && flusher_->caughtUp();
}

// The flusher flushes the file the journal holds now, through a handle of its own.
void Journal::follow() {
    std::shared_ptr<FileFlush> handle;
    if (file_ && !(handle = file_->flushHandle())) fail(ErrorOr(EMFILE));
    flusher_->follow(std::move(handle), file_ ? file_->path() : QString());
}

void Journal::askFlush() {
    flusher_->ask(folderUnsynced_);
    unsynced_ = false;
    folderUnsynced_ = false;
}

QString Journal::path() const {
    return file_ ? file_->path() : QString();
}

void Journal::appendReading(const RecordedReading& reading, QStringView text) {
    countAppended(text);
    allSaved_ = false;
    out_.resize(0);
    AppendReading(out_, identity_.salt(), reading, Utf8(text));
    textBytes_ += text.size();
    write();
}

void Journal::append(QStringView piece) {
    if (piece.isEmpty()) return;
    countAppended(piece);
    allSaved_ = false;
    out_.resize(0);
    AppendText(out_, identity_.salt(), Utf8(piece));
    textBytes_ += piece.size();
    write();
}

void Journal::write() {
    if (ofSession()) sinceSaved_ += out_;
    if (rewriting_) sinceRewrite_ += out_;
    if (failing_) return; // repair writes it, with everything else
    if (!ensureFile()) {
        fail(ErrorOr(EIO));
        return;
    }
    if (!file_->append(out_)) {
        fail(ErrorOr(EIO));
        return;
    }
    unsynced_ = true;
    if (ownThread_) askFlush();
}

void Journal::replace(QStringView text, qint64 firstChangedLine) {
    countLines(text);
    savedLines_ = std::clamp<qint64>(firstChangedLine, 0, savedLines_);
    allSaved_ = false;
    const QByteArray utf8 = Utf8(text);
    out_.resize(0);
    AppendWholeText(out_, identity_.salt(), TextKind::Edit, std::uint64_t(savedLines_), utf8);
    textBytes_ = utf8.size();
    write();
    compactIfLarge();
}

void Journal::edit(qint64 position, QStringView removed, QStringView inserted,
                   qint64 firstChangedLine, qint64 sizeAfter, bool endsInBreak) {
    RecordedEdit edit;
    edit.position = std::uint64_t(std::max<qint64>(position, 0));
    edit.removed = std::uint64_t(removed.size());
    edit.removedBreaks = std::uint64_t(removed.count(u'\n'));
    breaks_ = std::max<qint64>(breaks_ - qint64(edit.removedBreaks) + inserted.count(u'\n'), 0);
    endsInBreak_ = endsInBreak;
    savedLines_ = std::clamp<qint64>(firstChangedLine, 0, savedLines_);
    allSaved_ = false;
    edit.savedLines = std::uint64_t(savedLines_);
    edit.endsInBreak = endsInBreak;
    out_.resize(0);
    AppendEdit(out_, identity_.salt(), edit, inserted, std::uint64_t(std::max<qint64>(sizeAfter, 0)));
    textBytes_ = std::max<qint64>(textBytes_ + inserted.size() - removed.size(), 0);
    write();
    compactIfLarge();
}

// Once a long run of edits has made the file far larger than the text, the text is written anew:
// on the flusher's thread where a snapshot of it can be had, else here.
void Journal::compactIfLarge() {
    if (failing_ || rewriting_ || !file_) return;
    if (file_->size() <= std::max({compactFloor_, 4 * textBytes_, compactAbove_})) return;
    if (!snapshot_) {
        if (!writeFreshFile(wholeContent())) fail(ErrorOr(EIO));
        return;
    }
    startRewrite();
    if (!rewriting_) compactAbove_ = 2 * file_->size(); // the disk refused: not at every edit
}

// The journal written anew from the text as it stands, beside it, on the flusher's thread. The
// records that come meanwhile go to the old file as ever, and are kept to follow the text into
// the new one (finishRewrite).
void Journal::startRewrite() {
    std::unique_ptr<JournalRewrite> rewrite = beginRewrite(TextKind::Rewrite, savedLines_, allSaved_);
    if (rewrite->error_ != 0) return;
    auto state = std::make_shared<Rewriting>();
    state->rewrite = std::move(rewrite);
    std::function<void(const TextPieces&)> pieces = snapshot_();
    rewriting_ = state;
    sinceRewrite_.clear();
    flusher_->run([state, pieces = std::move(pieces)] {
        pieces([&state](QByteArrayView utf8) { state->rewrite->write(utf8); });
        state->rewrite->finish();
        state->done = true;
    });
}

// The journal written anew takes the old one's place, with every record since its snapshot. Of a
// journal with no file left (its folder was removed), it takes a fresh name.
void Journal::finishRewrite() {
    const std::shared_ptr<Rewriting> state = std::exchange(rewriting_, nullptr);
    const QByteArray since = std::exchange(sinceRewrite_, QByteArray());
    JournalRewrite& rewrite = *state->rewrite;
    const bool written = rewrite.file_ && rewrite.error_ == 0 &&
                         (since.isEmpty() || rewrite.file_->append(since));
    if (!written || !(file_ ? replaceFileWith(*rewrite.file_) : takeFreshName(*rewrite.file_))) {
        // The old file still holds everything, unless it is failing, and then a repair follows.
        if (file_) compactAbove_ = 2 * file_->size();
        return;
    }
    rewrite.taken_ = true;
    failing_ = false;
    compactAbove_ = 0;
    unsynced_ = true;
    folderUnsynced_ = true;
    follow();
    askFlush();
}

// `written` takes the journal file's place. The flusher lets go of its handle first, waiting out
// a flush in progress (rare: replaces come with an open, a compaction's end or a repair): an
// open handle keeps the old file and its lock alive, and where the system renames only over a
// file nobody holds (Windows without NTFS's POSIX renames) the replace would be refused.
bool Journal::replaceFileWith(JournalFile& written) {
    flusher_->letGo();
    const bool replaced = file_->replaceWith(written);
    follow();
    return replaced;
}

// `written`, beside the journal, becomes the journal under a name of its own.
bool Journal::takeFreshName(JournalFile& written) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::unique_ptr<JournalFile> named =
            JournalFile::Create(QDir(folder_).filePath(JournalFileName(runStart_, attempt)));
        if (!named) {
            if (errno != EEXIST) return false;
            continue;
        }
        if (!named->replaceWith(written)) {
            const QString path = named->path();
            named.reset();
            JournalFiles().remove(path);
            return false;
        }
        file_ = std::move(named);
        return true;
    }
    return false;
}

void Journal::cancelRewrite() {
    // Its thread finishes with it, and the file it wrote goes with it.
    rewriting_.reset();
    sinceRewrite_.clear();
}

void Journal::writeAnew() {
    if (writeFreshFile(wholeContent()))
        failing_ = false;
    else
        fail(ErrorOr(EIO));
}

void Journal::startOver(QStringView text) {
    cancelRewrite();
    textBytes_ = text.size();
    countLines(text);
    savedLines_ = lineCount();
    allSaved_ = true;
    writeAnew();
}

std::unique_ptr<JournalRewrite> Journal::beginRewrite() {
    return beginRewrite(TextKind::Open, 0, true);
}

std::unique_ptr<JournalRewrite> Journal::beginRewrite(TextKind kind, qint64 savedLines, bool saved) {
    std::unique_ptr<JournalRewrite> rewrite(new JournalRewrite);
    rewrite->salt_ = identity_.salt();
    rewrite->kind_ = kind;
    rewrite->savedLines_ = std::uint64_t(savedLines);
    rewrite->markSaved_ = saved;
    if (!JournalFiles().makeFolder(folder_)) {
        rewrite->error_ = ErrorOr(EIO);
        return rewrite;
    }
    RemoveAbandonedRewrites(folder_);
    for (int attempt = 0; attempt < 100 && !rewrite->file_; ++attempt) {
        rewrite->file_ =
            JournalFile::Create(QDir(folder_).filePath(kRewritePrefix + QString::number(attempt)));
        if (!rewrite->file_ && errno != EEXIST) break;
    }
    if (!rewrite->file_) {
        rewrite->error_ = ErrorOr(EIO);
        return rewrite;
    }
    rewrite->bytes_.resize(0);
    AppendMagicAndHeader(rewrite->bytes_, identity_);
    rewrite->put();
    return rewrite;
}

void Journal::startOver(JournalRewrite& rewrite) {
    cancelRewrite();
    textBytes_ = rewrite.written_;
    breaks_ = rewrite.breaks_;
    endsInBreak_ = rewrite.endsInBreak_;
    savedLines_ = lineCount();
    allSaved_ = true;
    if (rewrite.file_ && rewrite.finished_ && rewrite.error_ == 0 && ensureFile() &&
        replaceFileWith(*rewrite.file_)) {
        rewrite.taken_ = true;
        // The whole log is in the file now, flushed: whatever waited to be written is in it too.
        // Its name reaches the disk with the next flush, asked now.
        failing_ = false;
        unsynced_ = false;
        folderUnsynced_ = true;
        follow();
        askFlush();
        return;
    }
    fail(rewrite.error_ != 0 ? rewrite.error_ : ErrorOr(EIO));
}

void Journal::markSaved() {
    savedLines_ = lineCount();
    allSaved_ = true;
    out_.resize(0);
    AppendSaved(out_, identity_.salt());
    write();
    tick();
}

void Journal::markSavedTo(const QString& logPath, qint64 logBytes) {
    savedLines_ = lineCount();
    allSaved_ = true;
    savedTo_ = logPath;
    savedToBytes_ = logBytes;
    sinceSaved_.clear();
    out_.resize(0);
    AppendSaved(out_, identity_.salt(), Utf8(logPath), logBytes);
    write();
    // What is saved in the log file need not stay here: a long run's journal is begun anew.
    if (!failing_ && file_ && file_->size() > kCompactAbove) writeAnew();
}

void Journal::markAcknowledged(std::uint64_t samples) {
    out_.resize(0);
    AppendAcknowledged(out_, identity_.salt(), samples);
    write();
}

bool Journal::takeOver(std::unique_ptr<JournalFile> held, QStringView text, const QString& logPath,
                       qint64 logBytes) {
    if (!held) return false;
    if (file_) discard();
    cancelRewrite();
    file_ = std::move(held);
    follow();
    textBytes_ = text.size();
    savedTo_ = logPath;
    savedToBytes_ = logBytes;
    countLines(text);
    savedLines_ = 0;
    allSaved_ = false;
    sinceSaved_.resize(0);
    AppendText(sinceSaved_, identity_.salt(), Utf8(text));
    if (writeFreshFile(wholeContent())) {
        failing_ = false;
        return true;
    }
    // The run's own journal stays as it was, and this run's starts afresh.
    file_.reset();
    follow();
    sinceSaved_.clear();
    savedToBytes_ = -1;
    countLines({});
    return false;
}

bool Journal::adopt(std::unique_ptr<JournalFile> file, const UnfinishedRun& run) {
    if (!file || !run.records) return false;
    if (file->size() > run.soundBytes && !file->truncate(run.soundBytes)) return false;
    // Nothing of this run was written yet that the restored log lacks.
    if (file_) discard();
    cancelRewrite();
    file_ = std::move(file);
    follow();
    textBytes_ = run.soundBytes;
    identity_ = run.identity;
    endsInBreak_ = run.endsInBreak || run.lines == 0;
    breaks_ = run.lines - (endsInBreak_ ? 0 : 1);
    savedLines_ = std::min(run.savedLines, run.lines);
    allSaved_ = false;
    savedTo_ = run.savedTo;
    savedToBytes_ = run.savedToBytes;
    failing_ = false;
    unsynced_ = true;
    tick(); // the cut is on the disk before anything follows it
    return true;
}

bool Journal::restoredAs(QStringView text) {
    cancelRewrite();
    textBytes_ = text.size();
    countLines(text);
    savedLines_ = 0;
    allSaved_ = false;
    if (ofSession()) {
        sinceSaved_.resize(0);
        AppendText(sinceSaved_, identity_.salt(), Utf8(text));
    }
    writeAnew();
    return !failing_;
}

// The journal as it stands, in as few records as say it all.
QByteArray Journal::wholeContent() {
    QByteArray content;
    AppendMagicAndHeader(content, identity_);
    if (ofSession()) {
        if (savedToBytes_ >= 0)
            AppendSaved(content, identity_.salt(), Utf8(savedTo_), savedToBytes_);
        content += sinceSaved_;
        return content;
    }
    AppendWholeText(content, identity_.salt(), TextKind::Rewrite, std::uint64_t(savedLines_),
                    Utf8(wholeLog_()));
    if (allSaved_) AppendSaved(content, identity_.salt());
    return content;
}

void Journal::tick() {
    // A flush that failed on the flusher's thread: the file is not trusted any more.
    if (const int error = flusher_->takeFailure(); error != 0) fail(error);
    if (rewriting_ && rewriting_->done) finishRewrite();
    if (failing_) {
        repair();
        return;
    }
    if (!file_) return;
    if (!file_->isStillInPlace()) {
        fail(ENOENT);
        return;
    }
    if (unsynced_ || folderUnsynced_) askFlush();
    // Inline, the flush is done by now.
    if (const int error = flusher_->takeFailure(); error != 0) fail(error);
}

// The file met a failure: what it holds is not trusted any more. The journal is written anew,
// whole, and put in its place: from a snapshot on the flusher's thread where there is one.
void Journal::repair() {
    if (file_ && !file_->isStillInPlace()) {
        file_.reset();
        follow();
    }
    if (snapshot_ && !ofSession()) {
        if (!rewriting_) startRewrite();
        return;
    }
    if (!writeFreshFile(wholeContent())) return;
    failing_ = false;
}

// `content` as the journal's file, on the disk, name and all: beside the old one and put in its
// place, or as a new file when there is none.
bool Journal::writeFreshFile(const QByteArray& content) {
    if (!JournalFiles().makeFolder(folder_)) return false;
    if (!file_) {
        for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
            std::unique_ptr<JournalFile> fresh =
                JournalFile::Create(QDir(folder_).filePath(JournalFileName(runStart_, attempt)));
            if (!fresh) {
                if (errno != EEXIST) return false;
                continue;
            }
            if (!fresh->append(content) || !fresh->sync() || !SyncFolderOf(fresh->path())) {
                const QString path = fresh->path();
                fresh.reset();
                JournalFiles().remove(path);
                return false;
            }
            file_ = std::move(fresh);
        }
        unsynced_ = false;
        folderUnsynced_ = false;
        follow();
        return file_ != nullptr;
    }
    const QString beside = BesidePathOf(file_->path());
    JournalFiles().remove(beside); // left by a run that died while writing it
    std::unique_ptr<JournalFile> fresh = JournalFile::Create(beside);
    if (!fresh) return false;
    if (!fresh->append(content) || !fresh->sync() || !replaceFileWith(*fresh)) {
        fresh.reset();
        JournalFiles().remove(beside);
        return false;
    }
    unsynced_ = false;
    folderUnsynced_ = true;
    follow();
    if (!SyncFolderOf(file_->path())) return false;
    folderUnsynced_ = false;
    return true;
}

void Journal::discard() {
    cancelRewrite();
    if (!file_) return;
    const QString path = file_->path();
    file_.reset();
    follow();
    JournalFiles().remove(path);
    failing_ = false;
    sinceSaved_.clear();
}

bool Journal::ensureFile() {
    if (file_) return true;
    if (!JournalFiles().makeFolder(folder_)) return false;
    QByteArray header;
    AppendMagicAndHeader(header, identity_);
    // Two runs started in the same second get names of their own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_ = JournalFile::Create(QDir(folder_).filePath(JournalFileName(runStart_, attempt)));
        if (file_) {
            folderUnsynced_ = true;
            if (file_->append(header)) {
                follow();
                return true;
            }
            const int error = errno;
            const QString path = file_->path();
            file_.reset();
            JournalFiles().remove(path);
            errno = error;
            return false;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void Journal::fail(int error) {
    const bool firstOfItsKind = !failing_;
    failing_ = true;
    if (firstOfItsKind && onTrouble_)
        onTrouble_(TroubleText(file_ ? file_->path() : folder_, error != 0 ? error : EIO));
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
