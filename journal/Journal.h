#pragma once

#include "journal/JournalFile.h"
#include "journal/JournalState.h"
#include "datalog/OpenedTextCopy.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>

namespace journal {

class JournalRewrite;

// Keeps the data log on disk as it grows, so that a crash, a kill or a power cut loses nothing
// the window showed: one file per run, the log's text exactly as a save would write it.
//
// Every piece the log gets is written through to the kernel at once, whole or not at all; the
// disk is flushed by tick(), at most once a second, and at every save. The journal also knows
// how many of its lines the operator saved, so a restart can tell an unfinished run from one
// whose readings are all in a saved file.
//
// A journal never fails a reading. When the disk is full or the file or its folder is removed,
// `onTrouble` hears of it once; the pieces wait in memory and tick() retries, writing them out
// (or the whole log again, when the file was lost) as soon as the disk takes them.
class Journal {
public:
    using TroubleReport = std::function<void(const QString& message)>;
    // The log's whole text, '\n' breaks: what the journal writes again after losing its file.
    using WholeLog = std::function<QString()>;

    Journal(QString folder, QDateTime runStart, WholeLog wholeLog, TroubleReport onTrouble);

    // A run with no window, whose log is one file it appends to (made when missing): the same
    // writing and flushing, with no saved-lines state and no text of its own to write again.
    struct AppendingTo {
        QString path;
    };
    Journal(AppendingTo file, TroubleReport onTrouble);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The text the log just got at its end ('\n' breaks).
    void append(QStringView piece);
    // The log's whole text after the operator edited it; `firstChangedLine` is the first line
    // (from 0) the edits touched, so lines saved before it still count as saved.
    void replace(QStringView text, qint64 firstChangedLine);
    // The log's whole text after a file was opened: all of it saved.
    void startOver(QStringView text);
    // The same for a large log, whose text was written beside the journal while it was being
    // opened (beginRewrite): that file takes the journal's place, and nothing is written now. A
    // rewrite that failed is reported as any failure is, and the text written again at repair.
    std::unique_ptr<JournalRewrite> beginRewrite();
    void startOver(JournalRewrite& rewrite);
    // The log was saved: everything in it counts as saved.
    void markSaved();
    // Takes over the journal of an unfinished run that is restored into the log: its first
    // `soundBytes` bytes hold the log's text (anything beyond is a damaged tail and is cut
    // off), `lines` lines of it, the last one ended by a line break or not. False when it
    // cannot be had; the journal then starts a file of its own.
    bool adopt(const QString& path, qint64 soundBytes, qint64 lines, bool endsInBreak);
    // Flushes to the disk, and repairs after a failure. Called about once a second.
    void tick();
    // A clean end: the run's readings are saved or were discarded, so the file goes.
    void discard();

    // Where the journal is, once it has a file.
    QString path() const;
    bool isFailing() const { return failing_; }

private:
    void encodeAppended(QStringView piece);
    bool ensureFile();
    void write(const QByteArray& bytes);
    void rewriteWhole(const QByteArray& bytes);
    void repair();
    void fail(int error);
    void recovered();
    void saveState();
    void noteSynced();
    void countLines(QStringView text);
    void countAppended(QStringView piece);
    qint64 lineCount() const;
    bool appendsOnly() const { return !appendingTo_.isEmpty(); }

    QString folder_;
    QDateTime runStart_;
    QString appendingTo_; // the file of a run with no window; empty for a window's journal
    WholeLog wholeLog_;
    TroubleReport onTrouble_;
    std::unique_ptr<JournalFile> file_;
    JournalState state_;
    JournalState stateOnDisk_;
    qint64 breaks_ = 0;
    bool endsInBreak_ = true; // also when empty
    bool unsynced_ = false;
    bool failing_ = false;
    // While failing: the pieces that still have to reach the file, or the whole log when
    // the file itself is lost or could not take a whole rewrite.
    QByteArray pending_;
    bool rewriteWhole_ = false;
    QByteArray appended_; // the last piece's bytes; its room is reused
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

    // The text's next piece, UTF-8 with '\n' breaks, as the log holds it; written as a save
    // writes it.
    void write(QByteArrayView utf8) override;
    // Flushes what was written to the disk. Only a finished rewrite takes the journal's place.
    void finish() override;

private:
    friend class Journal;
    JournalRewrite() = default;

    static constexpr qint64 kFlushEvery = qint64{32} << 20;

    std::unique_ptr<JournalFile> file_;
    int error_ = 0; // of the first failure, 0 while there was none
    qint64 written_ = 0;
    qint64 flushed_ = 0;
    bool finished_ = false;
    bool taken_ = false;
    qint64 breaks_ = 0;
    bool endsInBreak_ = true; // also when empty
    QByteArray bytes_;        // a piece's bytes on disk; its room is reused
};

} // namespace journal
