#include "journal/JournalRecovery.h"

#include "datalog/LineBreaks.h"
#include "datalog/LogLine.h"
#include "journal/JournalFile.h"
#include "journal/JournalState.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <string_view>

namespace journal {
namespace {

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
    // A reading written whole is kept; a write cut short leaves something else. The journal does
    // not know the locale of the run that wrote it, so either decimal separator will do.
    const std::string_view lastLineText(lastLine.constData(), std::size_t(lastLine.size()));
    if (datalog::IsWholeLogLine(lastLineText)) return length - (cutBreak ? 1 : 0);
    return lastLineStart;
}

qint64 LineCount(QStringView text) {
    const qint64 breaks = text.count(u'\n');
    return breaks + (text.isEmpty() || text.endsWith(u'\n') ? 0 : 1);
}

// What a restore would give back, counted on the bytes: a start looks at every journal left
// behind, and decoding them all would cost far more.
struct SoundPart {
    qint64 lines = 0;
    qint64 bytes = 0;
    bool endsInBreak = true;
    bool damaged = false;
};

// How far back from the flushed end a start reads: enough for the whole last line of a log.
constexpr qint64 kReadBack = 64 * 1024;

// Line breaks in `bytes` from `from` on: CR LF, a lone CR and a lone LF each end a line, as they
// do in the text restored. The byte before `from` decides whether an LF there ends a CR LF.
qint64 BreaksFrom(QByteArrayView bytes, qint64 from) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    qint64 breaks = 0;
    for (qint64 i = from; i < bytes.size(); ++i)
        breaks += (at[i] == '\r') + (at[i] == '\n' && (i == 0 || at[i - 1] != '\r'));
    return breaks;
}

// What the file holds past its flushed part is read; the flushed part's line breaks come from
// the state, so a start reads a journal of millions of lines in no time. Without that count
// (a journal from before it was kept), the whole file is read.
SoundPart SoundPartOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const JournalState state = ReadJournalState(path);
    const bool countKnown = state.syncedBreaks >= 0 && state.syncedBytes <= file.size();
    const qint64 start = countKnown ? std::max<qint64>(0, state.syncedBytes - kReadBack) : 0;
    if (!file.seek(start)) return {};
    const QByteArray bytes = file.readAll();
    const qint64 syncedHere = countKnown ? state.syncedBytes - start : state.syncedBytes;
    const QByteArrayView sound(bytes.constData(), SoundLength(bytes, syncedHere));
    qint64 breaks = countKnown ? state.syncedBreaks : 0;
    if (countKnown && sound.size() < syncedHere) {
        breaks = -1; // damage within what was flushed: count what is sound, from the start
    } else {
        breaks += BreaksFrom(sound, countKnown ? syncedHere : 0);
    }
    if (breaks < 0) {
        file.seek(0);
        const QByteArray whole = file.readAll();
        const QByteArrayView wholeSound(whole.constData(), SoundLength(whole, 0));
        const bool open =
            !wholeSound.empty() && !wholeSound.endsWith('\n') && !wholeSound.endsWith('\r');
        return {BreaksFrom(wholeSound, 0) + (open ? 1 : 0), wholeSound.size(), !open, true};
    }
    const bool openLastLine = !sound.empty() && !sound.endsWith('\n') && !sound.endsWith('\r');
    const qint64 soundBytes = start + sound.size();
    return {breaks + (openLastLine ? 1 : 0), soundBytes, !openLastLine, soundBytes < file.size()};
}

} // namespace

JournalText ReadJournal(const QString& path) {
    JournalText result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    const QByteArray bytes = file.readAll();
    result.soundBytes = SoundLength(bytes, ReadJournalState(path).syncedBytes);
    result.damaged = result.soundBytes < bytes.size();
    result.text =
        datalog::WithPlainLineBreaks(QString::fromLocal8Bit(bytes.left(result.soundBytes)));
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
        const SoundPart sound = SoundPartOf(path);
        const qint64 unsaved =
            sound.lines - std::min(sound.lines, ReadJournalState(path).savedLines);
        if (unsaved > 0) {
            runs.push_back({path, *started, unsaved, sound.lines, sound.bytes, sound.endsInBreak,
                            sound.damaged});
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

} // namespace journal
