#include "datalog/JournalRecovery.h"

#include "datalog/JournalFile.h"
#include "datalog/JournalState.h"
#include "datalog/LineBreaks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace datalog {
namespace {

// A reading's line as the log writes it: hh:mm:ss, then a value with one decimal after
// either separator. A write cut short leaves something else.
bool IsWholeLogLine(const QByteArray& line) {
    static const QRegularExpression pattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d,-?\\d+[.,]\\d$"));
    return pattern.match(QString::fromLatin1(line)).hasMatch();
}

// How many of `bytes` can be trusted, given that the first `syncedBytes` reached the disk.
qint64 SoundLength(const QByteArray& bytes, qint64 syncedBytes) {
    qint64 length = bytes.indexOf('\0');
    if (length < 0) length = bytes.size();
    const bool zeroTail = length < bytes.size();
    if (length == 0 || bytes[length - 1] == '\n') return length;
    const qint64 lastLineStart = bytes.lastIndexOf('\n', length - 1) + 1;
    QByteArray lastLine = bytes.mid(lastLineStart, length - lastLineStart);
    if (!zeroTail && length <= syncedBytes) return length; // flushed whole, as the log had it
    // A line whose break was cut halfway is whole without it.
    const bool cutBreak = lastLine.endsWith('\r');
    if (cutBreak) lastLine.chop(1);
    if (IsWholeLogLine(lastLine)) return length - (cutBreak ? 1 : 0);
    return lastLineStart;
}

qint64 LineCount(QStringView text) {
    const qint64 breaks = text.count(u'\n');
    return breaks + (text.isEmpty() || text.endsWith(u'\n') ? 0 : 1);
}

// The lines a restore would give back, counted on the bytes: a start looks at every journal
// left behind, and decoding them all would cost far more.
qint64 SoundLineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    const QByteArrayView sound(bytes.constData(),
                               SoundLength(bytes, ReadJournalState(path).syncedBytes));
    // CR LF, a lone CR and a lone LF each end a line, as they do in the text restored.
    qint64 breaks = 0;
    for (qint64 i = 0; i < sound.size(); ++i)
        if (sound[i] == '\r' || (sound[i] == '\n' && (i == 0 || sound[i - 1] != '\r'))) ++breaks;
    const bool openLastLine = !sound.empty() && !sound.endsWith('\n') && !sound.endsWith('\r');
    return breaks + (openLastLine ? 1 : 0);
}

} // namespace

JournalText ReadJournal(const QString& path) {
    JournalText result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    const QByteArray bytes = file.readAll();
    result.soundBytes = SoundLength(bytes, ReadJournalState(path).syncedBytes);
    result.damaged = result.soundBytes < bytes.size();
    result.text = WithPlainLineBreaks(QString::fromLocal8Bit(bytes.left(result.soundBytes)));
    result.lines = LineCount(result.text);
    return result;
}

std::vector<UnfinishedRun> FindUnfinishedRuns(const QString& folder) {
    std::vector<UnfinishedRun> runs;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const std::optional<QDateTime> started = RunStartOf(name);
        if (!started) continue;
        const QString path = dir.filePath(name);
        if (JournalFile::IsHeldElsewhere(path)) continue; // a run still going on
        const qint64 lines = SoundLineCount(path);
        const qint64 unsaved = lines - std::min(lines, ReadJournalState(path).savedLines);
        if (unsaved > 0) {
            runs.push_back({path, *started, unsaved});
        } else {
            QFile::remove(path);
            QFile::remove(StatePathOf(path));
        }
    }
    // Newest first; of two runs started in the same second, the later name ("-2") is newer.
    std::sort(runs.begin(), runs.end(), [](const UnfinishedRun& a, const UnfinishedRun& b) {
        if (a.started != b.started) return a.started > b.started;
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.path > b.path;
    });
    return runs;
}

} // namespace datalog
