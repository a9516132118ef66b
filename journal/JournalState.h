#pragma once

#include "journal/JournalNames.h"

#include <QString>

namespace journal {

// Beside a journal of plain text (an older program's): how many of its lines the operator saved,
// and how many of its bytes were flushed to the disk with how many line breaks they hold. Read
// only to restore such a journal as that program would have; journals of records have none.
struct JournalState {
    qint64 savedLines = 0;
    qint64 syncedBytes = 0;
    qint64 syncedBreaks = -1; // -1: not known
    bool operator==(const JournalState&) const = default;
};

QString StatePathOf(const QString& journalPath);
// A missing or unreadable state counts as nothing saved and nothing known flushed.
JournalState ReadJournalState(const QString& journalPath);
// Replaces the state file whole; false when it could not be written. (Tests make the journals
// an older program left with it.)
bool WriteJournalState(const QString& journalPath, const JournalState& state);

} // namespace journal
