#pragma once

#include "journal/JournalFile.h"
#include "journal/JournalRecovery.h"
#include "publish/ReadingMessage.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class LogFileSink;

// What a start does with a run that did not end cleanly and left readings never saved, whether
// a window asks the operator about it or a service restores it on its own.

struct UnfinishedRunFound {
    journal::UnfinishedRun run; // the newest
    std::size_t othersLeft = 0; // older ones, left where they are
};
std::optional<UnfinishedRunFound> NewestUnfinishedRun(const QString& journalFolder);

// When the run started, as the operator is told it: "yyyy-MM-dd HH:mm:ss".
QString StartedAt(const journal::UnfinishedRun& run);

// What is said when the journal's end was damaged and dropped.
QString DamageNotice(qint64 linesRestored);

// Appends the run's lines that the log file of a run with no window lacks to it. The run's
// journal becomes this run's, which is removed only at a clean end, once its lines are on that
// file's disk: with no file, a file that cannot be written or a flush that fails, the lines stay
// in a journal for a later start or the window to restore. Returns what to say, naming both.
QString RestoreIntoLogFile(const journal::UnfinishedRun& run, LogFileSink& log);

// Readings an earlier run with no window published and the broker never acknowledged: its
// journal stays, locked by this start, until they are; then it goes.
struct UnacknowledgedRun {
    std::unique_ptr<journal::JournalFile> journal;
    std::vector<publish::Reading> readings; // in order, each with its own run and sample
};

// The runs with no window whose readings the broker still owes an acknowledgement, oldest
// first: those whose last save went to `logPath` (the same service's), and `restored`, the run
// this start restores into that file. Since the restore takes the restored run's journal over,
// what it owes the broker is first copied, marked saved, into a journal of its own, so that
// a second kill loses none of it either. Journals another start holds are left to it.
std::vector<UnacknowledgedRun> TakeUnacknowledgedRuns(const QString& journalFolder,
                                                      const QString& logPath,
                                                      const journal::UnfinishedRun* restored);
