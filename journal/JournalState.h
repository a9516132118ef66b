#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace journal {

// What a journal's text alone cannot tell, kept in a small file beside it: how many of its
// lines were saved by the operator, and how many of its bytes were flushed to the disk (what
// lies beyond may have been cut by a power cut) with how many line breaks they hold, so that a
// start need not read a long journal through to count its lines.
struct JournalState {
    qint64 savedLines = 0;
    qint64 syncedBytes = 0;
    qint64 syncedBreaks = -1; // -1: not known
    bool operator==(const JournalState&) const = default;
};

// Journals are named by their run's start, so the newest sorts last.
QString JournalFileName(const QDateTime& runStart, int attempt);
// The start of the run a journal file name stands for; nullopt for any other file.
std::optional<QDateTime> RunStartOf(const QString& fileName);

QString StatePathOf(const QString& journalPath);
// A missing or unreadable state counts as nothing saved and nothing known flushed.
JournalState ReadJournalState(const QString& journalPath);
// Replaces the state file whole; false when it could not be written.
bool WriteJournalState(const QString& journalPath, const JournalState& state);

} // namespace journal
