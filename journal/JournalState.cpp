#include "journal/JournalState.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace journal {
namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kPrefix = QStringLiteral("run-");
const QString kSuffix = QStringLiteral(".csv");

} // namespace

QString JournalFileName(const QDateTime& runStart, int attempt) {
    QString name = kPrefix + runStart.toString(kTimeFormat);
    if (attempt > 0) name += QStringLiteral("-%1").arg(attempt + 1);
    return name + kSuffix;
}

std::optional<QDateTime> RunStartOf(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^run-(\\d{8}-\\d{6})(-\\d+)?\\.csv$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    const QDateTime start = QDateTime::fromString(match.captured(1), kTimeFormat);
    if (!start.isValid()) return std::nullopt;
    return start;
}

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
