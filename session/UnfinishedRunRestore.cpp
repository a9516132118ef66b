#include "session/UnfinishedRunRestore.h"

#include "acquisition/Reading.h"
#include "datalog/LineBreaks.h"
#include "journal/JournalFile.h"
#include "journal/JournalNames.h"
#include "journal/JournalState.h"
#include "session/LogFileSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString Kept(const journal::UnfinishedRun& run, const QString& why) {
    return QStringLiteral("An unfinished run started %1 left %2 unsaved lines; they stay in %3 "
                          "(%4).")
        .arg(StartedAt(run))
        .arg(run.unsavedLines)
        .arg(QDir::toNativeSeparators(run.path), why);
}

// What the log file holds past `from`, as text.
QString LogTextFrom(const QString& path, qint64 from) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < from || !file.seek(from)) return {};
    return datalog::WithPlainLineBreaks(QString::fromLocal8Bit(file.readAll()));
}

// The run's lines the log file lacks: those after its last save there, less any the file got
// before the run ended (written through, but not yet recorded as flushed).
QString MissingText(const journal::UnfinishedRun& run, const QString& logPath) {
    QString text = journal::RunTextInMemory(run, journal::RestorePart::SinceLastSave);
    if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
    if (run.savedToBytes >= 0 && QFileInfo(run.savedTo) == QFileInfo(logPath) &&
        QFileInfo(logPath).size() >= run.savedToBytes) {
        const QString there = LogTextFrom(logPath, run.savedToBytes);
        if (text.startsWith(there)) text.remove(0, there.size());
    }
    return text;
}

// Whether the broker never acknowledged some of the run's readings; a run that published wrote
// what was acknowledged from its start on.
bool OwesTheBroker(const journal::UnfinishedRun& run) {
    return run.records && run.acknowledged && run.lastSample &&
           *run.lastSample >= *run.acknowledged;
}

// The journal counts readings from 0; the broker was given them numbered from 1.
std::vector<publish::Reading> UnacknowledgedReadings(const journal::UnfinishedRun& run) {
    std::vector<publish::Reading> readings;
    journal::ReadRunText(
        run, journal::RestorePart::Whole, [](QByteArrayView) {},
        [&](qint64, const journal::RecordedReading& recorded) {
            if (recorded.sample < *run.acknowledged) return;
            publish::Reading reading;
            reading.sample = recorded.sample + 1;
            reading.msSinceEpoch = recorded.msSinceEpoch;
            reading.value = recorded.value1;
            if (recorded.value2 && *recorded.value2 > Reading::kNoSecondValue)
                reading.value2 = recorded.value2;
            reading.runMs = run.identity.startedMs;
            readings.push_back(reading);
        });
    return readings;
}

// The run's sound records, and a save of everything after them, in a journal of a fresh name:
// it then owes the broker its readings and nothing else. None when the disk does not take it.
std::unique_ptr<journal::JournalFile> CopiedAsSaved(const journal::UnfinishedRun& run,
                                                    const QString& logPath) {
    QFile original(run.path);
    if (!original.open(QIODevice::ReadOnly)) return nullptr;
    QByteArray bytes = original.read(run.soundBytes);
    if (bytes.size() != run.soundBytes) return nullptr;
    journal::AppendSaved(bytes, run.identity.salt(),
                         QFileInfo(logPath).absoluteFilePath().toUtf8());
    const QDir folder = QFileInfo(run.path).dir();
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString path = folder.filePath(journal::JournalFileName(run.started, attempt));
        if (QFileInfo::exists(path)) continue;
        std::unique_ptr<journal::JournalFile> copy = journal::JournalFile::Create(path);
        if (!copy) continue;
        if (copy->append(bytes) && copy->sync() && journal::SyncFolderOf(path)) return copy;
        copy.reset();
        journal::JournalFiles().remove(path);
        return nullptr;
    }
    return nullptr;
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
    if (!log.isWritable())
        return Kept(
            run, QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(log.where())));
    std::unique_ptr<journal::JournalFile> held = journal::JournalFile::Open(run.path);
    if (!held) return Kept(run, QStringLiteral("another start holds it"));
    const QString text = MissingText(run, log.where());
    const qint64 lines = text.count(u'\n');
    // The run's journal becomes this run's, holding the lines, in one step; they then go to the
    // log file, and the journal goes only at a clean end, once they are safe there.
    if (!log.restore(std::move(held), text))
        return Kept(run, QStringLiteral("its journal could not be taken over"));
    const bool plainText = !run.records;
    if (plainText) journal::JournalFiles().remove(journal::StatePathOf(run.path));
    if (!log.flush())
        return Kept(run, QStringLiteral("%1 did not take them safely")
                             .arg(QDir::toNativeSeparators(log.where())));
    QString said = QStringLiteral("Restored %1 unsaved lines of the run started %2 (%3) into %4, "
                                  "without asking: no window is there to ask.")
                       .arg(lines)
                       .arg(StartedAt(run), QDir::toNativeSeparators(run.path),
                            QDir::toNativeSeparators(log.where()));
    if (run.damaged) said += u'\n' + DamageNotice(run.lines);
    return said;
}

std::vector<UnacknowledgedRun> TakeUnacknowledgedRuns(const QString& journalFolder,
                                                      const QString& logPath,
                                                      const journal::UnfinishedRun* restored) {
    std::vector<std::pair<journal::UnfinishedRun, UnacknowledgedRun>> found;
    const QDir dir(journalFolder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (!journal::RunStartOf(name) || journal::IsJournalTemporary(name)) continue;
        if (restored && QFileInfo(path) == QFileInfo(restored->path)) continue;
        if (journal::JournalFile::IsHeldElsewhere(path)) continue;
        const std::optional<journal::UnfinishedRun> run = journal::ReadUnfinishedRun(path);
        // One with unsaved lines is left whole for the start that restores them.
        if (!run || !OwesTheBroker(*run) || run->unsavedLines > 0 ||
            QFileInfo(run->savedTo) != QFileInfo(logPath))
            continue;
        std::unique_ptr<journal::JournalFile> held = journal::JournalFile::Open(path);
        if (!held) continue;
        found.emplace_back(*run, UnacknowledgedRun{std::move(held), UnacknowledgedReadings(*run)});
    }
    if (restored && OwesTheBroker(*restored)) {
        UnacknowledgedRun owed{CopiedAsSaved(*restored, logPath),
                               UnacknowledgedReadings(*restored)};
        found.emplace_back(*restored, std::move(owed));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.identity.startedMs < b.first.identity.startedMs;
    });
    std::vector<UnacknowledgedRun> runs;
    for (auto& [run, owed] : found)
        if (!owed.readings.empty()) runs.push_back(std::move(owed));
    return runs;
}
