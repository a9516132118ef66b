#include "session/Leftovers.h"

#include "datalog/SaveKeeping.h"
#include "journal/JournalFile.h"
#include "session/JournalFolder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Where an open writes the log's new journal while it reads the file, held by the journal's lock
// for as long as the open runs.
const QString kOpeningCopyPrefix = QStringLiteral(".opening-");

void RemoveAbandonedOpeningCopies(const QString& journalFolder, std::vector<QString>& said) {
    const QDir dir(journalFolder);
    const QStringList names =
        dir.entryList({kOpeningCopyPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (journal::JournalFile::IsHeldElsewhere(path) || !QFile::remove(path)) continue;
        said.push_back(
            QStringLiteral("Removed %1, a copy of a log an interrupted open was reading.")
                .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace

std::vector<QString> SettleLeftovers(const QString& journalFolder) {
    std::vector<QString> said = datalog::RestoreInterruptedSaves(journalFolder);
    RemoveAbandonedOpeningCopies(journalFolder, said);
    return said;
}

void SettleLeftoversAtStart() {
    for (const QString& line : SettleLeftovers(DefaultJournalFolder()))
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
