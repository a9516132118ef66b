#pragma once

#include "acquisition/ReadingSinks.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace journal {
class Journal;
class JournalFile;
struct UnfinishedRun;
} // namespace journal

// The log of a run with no window: each reading's line appended to a file, or, with no file
// named, written to standard output. The lines use the decimal separator in force when each is
// written.
//
// With a file, every reading also goes to the session's journal (in the journal folder) first,
// and flush() makes the lines durable in the file (its fdatasync, and its folder's for a file
// this run made) before the journal records them as saved there. A file that failed a write or
// a flush is never trusted again: what it may have lost, and every line after, goes to a new
// file beside it, and the program says which. A damaged end of an existing file (zero bytes, a
// cut line) is set aside into a file of its own at start, said, and the lines go on after the
// last good one.
class LogFileSink final : public ReadingSink {
public:
    using TroubleReport = std::function<void(const QString& message)>;

    // `path` empty: standard output, and no journal. `runStart`: the run's start as its journal
    // names it (the one its published readings carry); invalid: now.
    LogFileSink(const QString& path, TroubleReport onTrouble, const QString& journalFolder,
                std::uint8_t sensorKind = 0, const QDateTime& runStart = {});
    ~LogFileSink() override;

    void take(const Reading& reading) override;
    // Makes every line so far durable in the file; true when they all are, the journal's
    // record of it included.
    bool flush();
    // Lets go of the file and opens it again by its name, so that a file moved away (logrotate)
    // keeps every line written so far, and the next go to a file of the old name. What the old
    // file holds is made durable first; a name that cannot be opened is handled as a failed
    // file is. Does nothing for standard output.
    void reopen();
    // The broker acknowledged every reading before sample number `samples`.
    void acknowledged(std::uint64_t samples);
    // A clean end: every line is durable in the file (and, `allAcknowledged`, at the broker),
    // so the journal goes; otherwise it stays, and where it is is returned to be said.
    QString end(bool allAcknowledged);

    bool writesToFile() const { return !path_.isEmpty(); }
    // The file could be opened for appending.
    bool isWritable() const { return logFile_ != nullptr; }
    // The file, or "standard output".
    QString where() const;
    const journal::Journal* journal() const { return journal_.get(); }

    // The restore of an unfinished run: `text` (whole lines, '\n' breaks) is what the file still
    // lacks of it. The run's journal, `held` locked, is replaced at once by this run's journal
    // holding the text; the text then goes to the file. Returns whether the journal took it.
    bool restore(std::unique_ptr<journal::JournalFile> held, const QString& text);

private:
    void setAsideDamagedEnd();
    void openFile();
    void write(const QByteArray& bytes);
    void failOver(int error);
    void say(const QString& text) const;

    QString path_;
    QString journalFolder_;
    TroubleReport onTrouble_;
    std::unique_ptr<journal::Journal> journal_; // none: the lines go to standard output
    std::unique_ptr<journal::JournalFile> logFile_;
    bool newFile_ = false;    // made by this run: its name is durable once its folder is synced
    bool breakFirst_ = false; // the file's last line has no break yet
    QByteArray unflushed_;    // written to the file since its last good flush
    qint64 durableBytes_ = 0; // the file's size at its last good flush
    bool failedOver_ = false;
};
