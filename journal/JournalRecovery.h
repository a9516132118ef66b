#pragma once

#include "journal/JournalRecords.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace journal {

// A run that did not end cleanly (a crash, a kill, a power cut, a logout) and left readings
// that were never saved.
struct UnfinishedRun {
    QString path;
    QDateTime started;
    qint64 unsavedLines = 0;
    qint64 lines = 0;        // its sound lines, all to be restored
    qint64 soundBytes = 0;   // how much of the file holds them; a damaged tail follows
    bool endsInBreak = true; // whether the last of them ends with its line break
    bool damaged = false;

    bool records = false; // false: a journal of plain text, an older program's
    RunIdentity identity;
    qint64 savedLines = 0;
    // Of a run with no window: the log file its last save went to, and how long that file was
    // then (-1: none); and the first record after that save.
    QString savedTo;
    qint64 savedToBytes = -1;
    qint64 afterSaveAt = 0;
    qint64 wholeTextAt = 0;                    // where the text a restore gives back begins
    qint64 edits = 0;                          // the operator's edits since that text
    std::optional<std::uint64_t> acknowledged; // samples below this the broker acknowledged
    std::optional<std::uint64_t> lastSample;   // the last reading's
};

// The journals in `folder` that no running instance holds and that have lines never saved,
// newest first. On the way, what no running instance holds and the journals themselves say
// is of no more use is removed: a journal of records whose own last record says everything
// was saved (or that holds nothing at all), and the temporaries a dead run left (a journal
// written anew, an open's rewrite). A journal of plain text is never removed here.
std::vector<UnfinishedRun> FindUnfinishedRuns(const QString& folder);

// What one journal says, read through; nullopt for a file that is no journal or is held.
std::optional<UnfinishedRun> ReadUnfinishedRun(const QString& path);

// A journal's text as it can be trusted.
struct JournalText {
    QString text;          // '\n' breaks
    qint64 lines = 0;      // lines of `text`
    qint64 soundBytes = 0; // how much of the file `text` comes from
    bool damaged = false;  // a broken tail was dropped
};

// The journal's whole text up to its last good record, held in memory: for a small journal.
// Of plain text: up to its last sound line; a tail of zero bytes (a file system's crash) is
// damage, and so is a last line without its line break that was never flushed and is no whole
// log line (a write cut by a power cut): both are dropped. Empty when unreadable.
JournalText ReadJournal(const QString& path);

// A run's text as a restore gives it back, streamed so that a journal of any size is restored
// whole: pieces of UTF-8 with '\n' breaks, each added at the end of the text so far; the
// operator's edits, each to be made in the text so far (`position` and `removed` count UTF-16
// code units, and may lie past its end only in a journal no program wrote: clamp them); and each
// reading recorded after the last whole text with the line (from 0) its text went to then (an
// edit may move it). `SinceLastSave` gives only what followed the run's last save to a log file
// (all of it where there was none). False when the file cannot be read. Without `edited`, edits
// are passed over: for a caller that wants the readings only.
enum class RestorePart { Whole, SinceLastSave };
using TextPiece = std::function<void(QByteArrayView utf8)>;
using ReadingSeen = std::function<void(qint64 line, const RecordedReading& reading)>;
using TextEdited = std::function<void(qint64 position, qint64 removed, QByteArrayView inserted)>;
bool ReadRunText(const UnfinishedRun& run, RestorePart part, const TextPiece& text,
                 const ReadingSeen& reading = {}, const TextEdited& edited = {});
// The same text whole, in memory, with the edits made: for a run of a size memory takes.
QString RunTextInMemory(const UnfinishedRun& run, RestorePart part);

} // namespace journal
