#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace journal {

// Journals are named by their run's start, so the newest sorts last.
QString JournalFileName(const QDateTime& runStart, int attempt);
// The start of the run a journal file name stands for; nullopt for any other file.
std::optional<QDateTime> RunStartOf(const QString& fileName);

// Where an opened log's text is written beside the journal (hidden, never taken for a journal),
// and the suffix of a journal written anew beside itself.
inline const QString kRewritePrefix = QStringLiteral(".opening-");
inline const QString kBesideSuffix = QStringLiteral(".new");

// Whether `fileName` is a temporary the journal makes beside its files: a journal written anew,
// an open's rewrite, an older program's state file on its way.
bool IsJournalTemporary(const QString& fileName);

} // namespace journal
