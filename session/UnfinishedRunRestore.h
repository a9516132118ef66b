#pragma once

#include "journal/JournalRecovery.h"

#include <QString>

#include <cstddef>
#include <optional>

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
