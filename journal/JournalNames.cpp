/*
 * Builds a journal's file name from its run's start and an attempt number, and reads names back.
 * RunStartOf gives a start only for a name of exactly the built shape, and IsJournalTemporary
 * recognizes the side files kept beside a journal, so a folder scan can tell the two apart.
 */
#include "journal/JournalNames.h"

#include <QRegularExpression>

namespace journal {
namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kPrefix = QStringLiteral("run-");
const QString kSuffix = QStringLiteral(".csv");

} // namespace

QString JournalFileName(const QDateTime& runStart, int attempt) {
    QString name = kPrefix + runStart.toString(kTimeFormat);
    // Attempt 0 adds nothing and attempt 1 adds "-2", so a second journal of the same second keeps
    // the same start.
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

bool IsJournalTemporary(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(run-\\d{8}-\\d{6}(-\\d+)?\\.csv(\\.new|\\.state\\..+)|\\.opening-\\d+)$"));
    return pattern.match(fileName).hasMatch();
}

} // namespace journal
