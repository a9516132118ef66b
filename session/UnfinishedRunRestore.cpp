#include "session/UnfinishedRunRestore.h"

#include "journal/JournalState.h"
#include "session/LogFileSink.h"

#include <QDir>
#include <QFile>

namespace {

bool CanAppendTo(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

QString Kept(const journal::UnfinishedRun& run, const QString& why) {
    return QStringLiteral("An unfinished run started %1 left %2 unsaved lines; they stay in %3 "
                          "(%4).")
        .arg(StartedAt(run))
        .arg(run.unsavedLines)
        .arg(QDir::toNativeSeparators(run.path), why);
}

} // namespace

std::optional<UnfinishedRunFound> NewestUnfinishedRun(const QString& journalFolder) {
    const std::vector<journal::UnfinishedRun> runs = journal::FindUnfinishedRuns(journalFolder);
    if (runs.empty()) return std::nullopt;
    return UnfinishedRunFound{runs.front(), runs.size() - 1};
}

QString StartedAt(const journal::UnfinishedRun& run) {
    return run.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DamageNotice(qint64 linesRestored) {
    return QStringLiteral("已恢复 %1 行数据。备份文件的末尾已损坏，损坏的部分已丢弃。")
        .arg(linesRestored);
}

QString RestoreIntoLogFile(const journal::UnfinishedRun& run, LogFileSink& log) {
    if (!log.writesToFile()) return Kept(run, QStringLiteral("no --log file to restore them into"));
    if (!CanAppendTo(log.where()))
        return Kept(run, QStringLiteral("%1 cannot be written").arg(log.where()));
    const journal::JournalText journal = journal::ReadJournal(run.path);
    if (!journal.text.isEmpty())
        log.appendLines(journal.text.endsWith(u'\n') ? journal.text : journal.text + u'\n');
    if (!log.flush())
        return Kept(run, QStringLiteral("%1 did not take them safely").arg(log.where()));
    // Its lines are on the log file's disk now.
    QFile::remove(run.path);
    QFile::remove(journal::StatePathOf(run.path));
    QString said = QStringLiteral("Restored %1 unsaved lines of the run started %2 (%3) into %4, "
                                  "without asking: no window is there to ask.")
                       .arg(journal.lines)
                       .arg(StartedAt(run), QDir::toNativeSeparators(run.path), log.where());
    if (journal.damaged) said += u'\n' + DamageNotice(journal.lines);
    return said;
}
