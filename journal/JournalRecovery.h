#pragma once

#include <QDateTime>
#include <QString>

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
};

// The journals in `folder` that no running instance holds and that have lines never saved,
// newest first. A journal whose lines were all saved is removed on the way: its readings are
// in the file they were saved to.
std::vector<UnfinishedRun> FindUnfinishedRuns(const QString& folder);

// A journal's text as it can be trusted.
struct JournalText {
    QString text;          // '\n' breaks
    qint64 lines = 0;      // lines of `text`
    qint64 soundBytes = 0; // how much of the file `text` comes from
    bool damaged = false;  // a broken tail was dropped
};

// The journal's text up to its last sound line. A tail of zero bytes (a file system's crash)
// is damage, and so is a last line without its line break that was never flushed and is no
// whole log line (a write cut by a power cut): both are dropped. Empty when unreadable.
JournalText ReadJournal(const QString& path);

} // namespace journal
