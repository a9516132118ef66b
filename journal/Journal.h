#pragma once

#include "datalog/OpenedTextCopy.h"
#include "journal/JournalFile.h"
#include "journal/JournalFlusher.h"
#include "journal/JournalRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>

namespace journal {

class JournalRewrite;
struct UnfinishedRun;

// Keeps a run on disk as it grows, so that a crash, a kill or a power cut loses nothing the
// window showed: one file per run, of checksummed records (JournalRecords.h): each reading with
// the log's text it added, the program's other changes to the log, the saves, and what a broker
// acknowledged. What a start decides from is in these records alone.
//
// Every record is written through to the kernel at once, so a killed process loses nothing it
// showed. The disk is flushed by a JournalFlusher: in the program on a thread of its own
// (flushOnOwnThread), which begins a flush within JournalFlusher::kInterval of a record, so that
// a power cut loses at most the records of the last kInterval plus the time two flushes take (one
// under way when the record came, and the next), and the writing thread never waits for the disk;
// inline, at tick() and at every save, so that a power cut loses at most the records since the
// last tick (about a second). An operator's edit is a small record
// of what changed, whatever the log's size; once the edits have made the file much larger than
// the text, the journal is written anew from a snapshot of the text, on the flusher's thread,
// with the records that came meanwhile added before it takes the old file's place.
//
// A file that failed a write or a flush is never trusted again: the journal is written anew
// beside it, flushed, and put in its place, from the log's whole text (a window) or from the
// records not yet saved elsewhere (a run with no window).
//
// A journal never fails a reading. When the disk is full or the file or its folder is removed,
// `onTrouble` hears of it once, and tick() retries until the disk takes the journal again.
class Journal {
public:
    using TroubleReport = std::function<void(const QString& message)>;
    // The log's whole text, '\n' breaks: what the window's journal writes again after a failure.
    using WholeLog = std::function<QString()>;
    // The log's text as it stands now, taken on the caller's thread (cheaply: the window's text is
    // shared, not copied), and given back later on another as pieces of UTF-8, '\n' breaks.
    using TextPieces = std::function<void(QByteArrayView utf8)>;
    using TextSnapshot = std::function<std::function<void(const TextPieces& put)>()>;

    // A window's journal, whose log the window holds.
    Journal(QString folder, QDateTime runStart, WholeLog wholeLog, TroubleReport onTrouble,
            std::uint8_t sensorKind = 0);
    // A run with no window, whose lines go to a log file: the journal keeps in memory what it
    // holds beyond the last save to that file, to write again after a failure.
    struct OfSession {};
    Journal(OfSession, QString folder, QDateTime runStart, TroubleReport onTrouble,
            std::uint8_t sensorKind = 0);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // A reading and the text the log got for it ('\n' breaks).
    void appendReading(const RecordedReading& reading, QStringView text);
    // Other text the log just got at its end.
    void append(QStringView piece);
    // The log's whole text after the operator edited it; `firstChangedLine` is the first line
    // (from 0) the edits touched, so lines saved before it still count as saved.
    void replace(QStringView text, qint64 firstChangedLine);
    // The operator replaced `removed` at `position` (UTF-16 code units) with `inserted`; the text
    // is then `sizeAfter` long, ends with a line break or not, and its lines before
    // `firstChangedLine` still count as saved. Costs what the two texts do, not the log.
    void edit(qint64 position, QStringView removed, QStringView inserted, qint64 firstChangedLine,
              qint64 sizeAfter, bool endsInBreak);
    // The log's whole text after a file was opened: all of it saved.
    void startOver(QStringView text);
    // The same for a large log, whose text was written beside the journal while it was being
    // opened (beginRewrite): that file takes the journal's place. A rewrite that failed is
    // reported as any failure is, and the text written again at repair.
    std::unique_ptr<JournalRewrite> beginRewrite();
    void startOver(JournalRewrite& rewrite);
    // The log was saved: everything in it counts as saved. Flushed at once.
    void markSaved();
    // A run with no window: everything so far is on the disk of the log file at `logPath`,
    // which then held `logBytes` bytes.
    void markSavedTo(const QString& logPath, qint64 logBytes);
    // The broker acknowledged every reading before sample number `samples`.
    void markAcknowledged(std::uint64_t samples);
    // Takes over the journal of an unfinished run restored into the log: `file`, locked since
    // the run was found, is cut back to its last good record and goes on as this run's journal.
    // False for a journal that cannot go on (one of plain text): the caller writes the restored
    // text into this journal instead (restoredAs).
    bool adopt(std::unique_ptr<JournalFile> file, const UnfinishedRun& run);
    // The restored text, written as this journal's whole text, none of it saved; true once it
    // is on the disk.
    bool restoredAs(QStringView text);
    // A run with no window restores an unfinished run into its log file: `held` (locked since
    // the run was found) is replaced, in one rename, by this run's journal, which holds a save to
    // `logPath` when it had `logBytes` bytes and then `text`, what the log file lacks of the run.
    // So at no moment are the run's lines in two journals, or in none. False, with `held` as it
    // was, when the journal could not be written.
    bool takeOver(std::unique_ptr<JournalFile> held, QStringView text, const QString& logPath,
                  qint64 logBytes);
    // From now on the disk is flushed, and the journal written anew, on a thread of its own; the
    // text for writing it anew comes from `snapshot`. Called before anything is written.
    void flushOnOwnThread(TextSnapshot snapshot);
    // Where the journal is written anew from, inline: for the crash tests.
    void setTextSnapshot(TextSnapshot snapshot) { snapshot_ = std::move(snapshot); }
    // The size below which edits never make the journal be written anew (tests make it small).
    void compactNotBelow(qint64 bytes) { compactFloor_ = bytes; }
    // Flushes to the disk (inline) or collects what the flushing thread met, takes a journal
    // written anew in place of the old, and repairs after a failure. Called about once a second.
    void tick();
    // A clean end: the run's readings are saved or were discarded, so the file goes.
    void discard();

    // Where the journal is, once it has a file.
    QString path() const;
    bool isFailing() const { return failing_; }
    // Everything given so far is on the disk.
    bool isDurable() const;
    // A journal is being written anew from a snapshot of the text.
    bool isRewriting() const { return rewriting_ != nullptr; }
    const RunIdentity& identity() const { return identity_; }

private:
    void write();
    bool ensureFile();
    bool writeFreshFile(const QByteArray& content);
    void writeAnew();
    QByteArray wholeContent();
    void repair();
    void fail(int error);
    void compactIfLarge();
    void startRewrite();
    void finishRewrite();
    void cancelRewrite();
    void follow();
    void askFlush();
    bool replaceFileWith(JournalFile& written);
    bool takeFreshName(JournalFile& written);
    std::unique_ptr<JournalRewrite> beginRewrite(TextKind kind, qint64 savedLines, bool saved);
    void countLines(QStringView text);
    void countAppended(QStringView piece);
    qint64 lineCount() const;
    bool ofSession() const { return !wholeLog_; }

    QString folder_;
    QDateTime runStart_;
    RunIdentity identity_;
    WholeLog wholeLog_;
    TroubleReport onTrouble_;
    std::unique_ptr<JournalFile> file_;
    QByteArray out_; // the records on their way; its room is reused
    bool unsynced_ = false;
    bool folderUnsynced_ = false; // a file made or renamed here, its name not yet durable
    bool failing_ = false;
    bool ownThread_ = false;
    qint64 breaks_ = 0;
    bool endsInBreak_ = true; // also when empty
    qint64 savedLines_ = 0;
    bool allSaved_ = true;
    // Of a run with no window: the last save, and every record since, as written.
    QString savedTo_;
    qint64 savedToBytes_ = -1;
    QByteArray sinceSaved_;
    qint64 textBytes_ = 0; // about how long the log's text is in UTF-8, to judge compaction by
    TextSnapshot snapshot_;
    // A journal being written anew on the flusher's thread, and the records since its snapshot.
    struct Rewriting;
    std::shared_ptr<Rewriting> rewriting_;
    QByteArray sinceRewrite_;
    qint64 compactAbove_ = 0; // after a compaction that failed: not again before this size
    qint64 compactFloor_;
    // Last, so that it ends first: its thread holds no member of the journal.
    std::unique_ptr<JournalFlusher> flusher_;
};

// An opened log's text on its way into its journal: written a piece at a time into a file beside
// the journal, from whatever thread reads the log, while the journal goes on as it was. The open
// then hands it to Journal::startOver, or drops it (a cancelled or failed open), and the file
// goes with it. Failures are kept, not thrown: a journal never fails an open.
class JournalRewrite final : public datalog::OpenedTextCopy {
public:
    ~JournalRewrite() override;
    JournalRewrite(const JournalRewrite&) = delete;
    JournalRewrite& operator=(const JournalRewrite&) = delete;

    // The text's next piece, UTF-8 with '\n' breaks, as the log holds it.
    void write(QByteArrayView utf8) override;
    // Marks it saved and flushes it to the disk. Only a finished rewrite takes the journal's
    // place.
    void finish() override;

private:
    friend class Journal;
    JournalRewrite() = default;
    void put();

    static constexpr qint64 kFlushEvery = qint64{32} << 20;

    TextKind kind_ = TextKind::Open;
    std::uint64_t savedLines_ = 0;
    bool markSaved_ = true; // a finished rewrite says everything in it is saved

    std::unique_ptr<JournalFile> file_;
    std::uint32_t salt_ = 0;
    int error_ = 0; // of the first failure, 0 while there was none
    qint64 written_ = 0;
    qint64 flushed_ = 0;
    bool started_ = false; // its first piece, the whole text's record, is written
    bool finished_ = false;
    bool taken_ = false;
    qint64 breaks_ = 0;
    bool endsInBreak_ = true; // also when empty
    QByteArray bytes_;        // a piece's records; its room is reused
};

// The name a journal's file is given beside it while it is written anew.
QString BesidePathOf(const QString& journalPath);

} // namespace journal
