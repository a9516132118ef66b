#include "journal/JournalState.h"

#include <QFile>
#include <QSaveFile>

namespace journal {
QString StatePathOf(const QString& journalPath) {
    return journalPath + QStringLiteral(".state");
}

JournalState ReadJournalState(const QString& journalPath) {
    JournalState state;
    QFile file(StatePathOf(journalPath));
    if (!file.open(QIODevice::ReadOnly)) return state;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> field = line.trimmed().split(' ');
        if (field.size() != 2) continue;
        bool ok = false;
        const qint64 value = field[1].toLongLong(&ok);
        if (!ok || value < 0) continue;
        if (field[0] == "saved-lines") state.savedLines = value;
        if (field[0] == "synced-bytes") state.syncedBytes = value;
        if (field[0] == "synced-breaks") state.syncedBreaks = value;
    }
    return state;
}

bool WriteJournalState(const QString& journalPath, const JournalState& state) {
    QSaveFile file(StatePathOf(journalPath));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = "saved-lines " + QByteArray::number(state.savedLines) +
                            "\nsynced-bytes " + QByteArray::number(state.syncedBytes) +
                            "\nsynced-breaks " + QByteArray::number(state.syncedBreaks) + "\n";
    return file.write(text) == text.size() && file.commit();
}

} // namespace journal
