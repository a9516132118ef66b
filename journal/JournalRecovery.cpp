#include "journal/JournalRecovery.h"

#include "datalog/LineBreaks.h"
#include "datalog/LogLine.h"
#include "journal/JournalFile.h"
#include "journal/JournalNames.h"
#include "journal/JournalState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string_view>

namespace journal {
namespace {

constexpr qsizetype kPieceBytes = qsizetype{1} << 20;
// Past any text a program could hold: an edit that says more comes from damage, and is clamped.
constexpr std::uint64_t kMaxTextUnits = std::uint64_t{1} << 40;

// ---- Journals of plain text, an older program's: restored by that program's rules.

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
    // A count of line breaks beyond the bytes that hold them is no count: a damaged state.
    const bool countKnown = state.syncedBreaks >= 0 && state.syncedBytes <= file.size() &&
                            state.syncedBreaks <= state.syncedBytes;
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

std::optional<UnfinishedRun> ReadPlainTextRun(const QString& path, const QDateTime& started) {
    const SoundPart sound = SoundPartOf(path);
    UnfinishedRun run;
    run.path = path;
    run.started = started;
    run.lines = sound.lines;
    run.soundBytes = sound.bytes;
    run.endsInBreak = sound.endsInBreak;
    run.damaged = sound.damaged;
    run.savedLines = std::min(sound.lines, ReadJournalState(path).savedLines);
    run.unsavedLines = sound.lines - run.savedLines;
    return run;
}

JournalText ReadPlainTextJournal(const QString& path) {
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

// Its sound part, a piece at a time, as UTF-8 with '\n' breaks; pieces end at line breaks, so
// that no character of the locale's encoding is ever split.
bool StreamPlainText(const UnfinishedRun& run, const TextPiece& text) {
    QFile file(run.path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    datalog::PlainLineBreaks breaks;
    QByteArray plain;
    qint64 left = run.soundBytes;
    while (left > 0) {
        const QByteArray raw = file.read(std::min<qint64>(left, kPieceBytes));
        if (raw.isEmpty()) break;
        left -= raw.size();
        breaks.convert(raw, plain);
        const qsizetype lastBreak = plain.lastIndexOf('\n');
        if (lastBreak < 0) continue;
        text(QString::fromLocal8Bit(plain.left(lastBreak + 1)).toUtf8());
        plain.remove(0, lastBreak + 1);
    }
    breaks.finish(plain);
    if (!plain.isEmpty()) text(QString::fromLocal8Bit(plain).toUtf8());
    return true;
}

// ---- Journals of records.

struct LineCounter {
    qint64 breaks = 0;
    bool endsInBreak = true;
    void add(QByteArrayView utf8) {
        breaks += utf8.count('\n');
        if (!utf8.isEmpty()) endsInBreak = utf8.back() == '\n';
    }
    void reset() { *this = {}; }
    qint64 lines() const { return breaks + (endsInBreak ? 0 : 1); }
};

struct RecordsRead {
    UnfinishedRun run;
    bool clean = false; // the journal itself says nothing in it is unsaved
};

// Every record read through, in order, up to the first that does not check.
std::optional<RecordsRead> ReadRecordsRun(QFile& file, const QString& path,
                                          const QDateTime& started) {
    RecordReader reader(file);
    if (!reader.isRecords()) return std::nullopt;
    RecordsRead read;
    UnfinishedRun& run = read.run;
    run.path = path;
    run.started = started;
    run.records = true;
    run.identity = reader.identity();
    run.wholeTextAt = run.afterSaveAt = reader.goodEnd();
    LineCounter lines;
    bool allSaved = true; // nothing yet that a save did not cover
    bool sound = true;
    Record record;
    while (sound && reader.next(record)) {
        QByteArrayView utf8;
        switch (record.type) {
        case RecordType::Reading: {
            RecordedReading reading;
            sound = ParseReading(record.payload, reading, utf8);
            lines.add(utf8);
            run.lastSample = reading.sample;
            allSaved = false;
            break;
        }
        case RecordType::Appended:
            utf8 = record.payload;
            lines.add(utf8);
            allSaved = allSaved && utf8.isEmpty();
            break;
        case RecordType::WholeText: {
            TextKind kind{};
            std::uint64_t saved = 0;
            sound = ParseWholeText(record.payload, kind, saved, utf8);
            lines.reset();
            lines.add(utf8);
            run.savedLines = qint64(std::min<std::uint64_t>(saved, std::uint64_t(lines.lines())));
            run.wholeTextAt = record.offset;
            run.edits = 0;
            allSaved = false;
            break;
        }
        case RecordType::Saved: {
            std::int64_t logBytes = -1;
            sound = ParseSaved(record.payload, utf8, logBytes);
            run.savedLines = lines.lines();
            run.savedTo = QString::fromUtf8(utf8);
            run.savedToBytes = logBytes;
            run.afterSaveAt = record.offset + 9 + record.payload.size();
            allSaved = true;
            break;
        }
        case RecordType::Edit: {
            RecordedEdit edit;
            sound = ParseEdit(record.payload, edit, utf8) &&
                    qint64(edit.removedBreaks) <= lines.breaks;
            if (!sound) break;
            lines.breaks += utf8.count('\n') - qint64(edit.removedBreaks);
            lines.endsInBreak = edit.endsInBreak;
            run.savedLines = std::min(run.savedLines, qint64(edit.savedLines));
            ++run.edits;
            allSaved = false;
            break;
        }
        case RecordType::Acknowledged: {
            std::uint64_t sample = 0;
            sound = ParseAcknowledged(record.payload, sample);
            run.acknowledged = sample;
            break;
        }
        case RecordType::Header:
            sound = false;
            break;
        }
        if (!sound) run.soundBytes = record.offset;
    }
    if (sound) run.soundBytes = reader.goodEnd();
    run.damaged = !sound || reader.damaged();
    run.lines = lines.lines();
    run.endsInBreak = lines.endsInBreak;
    run.savedLines = std::min(run.savedLines, run.lines);
    run.unsavedLines = run.lines - run.savedLines;
    // With a broker, a run ends cleanly only once every reading was acknowledged.
    const bool acknowledged =
        !run.acknowledged || !run.lastSample || *run.acknowledged > *run.lastSample;
    read.clean = !run.damaged && acknowledged && (allSaved || run.lines == 0);
    return read;
}

bool StreamRecords(const UnfinishedRun& run, RestorePart part, const TextPiece& text,
                   const ReadingSeen& seen, const TextEdited& edited) {
    QFile file(run.path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    RecordReader reader(file);
    if (!reader.isRecords()) return false;
    const qint64 from = part == RestorePart::SinceLastSave && run.savedToBytes >= 0
                            ? std::max(run.afterSaveAt, run.wholeTextAt)
                            : run.wholeTextAt;
    if (!reader.seek(from)) return false;
    QByteArray pending;
    qint64 breaks = 0;
    const auto put = [&](QByteArrayView utf8) {
        pending += utf8;
        breaks += utf8.count('\n');
        if (pending.size() < kPieceBytes) return;
        const qsizetype lastBreak = pending.lastIndexOf('\n');
        if (lastBreak < 0) return;
        text(QByteArrayView(pending).first(lastBreak + 1));
        pending.remove(0, lastBreak + 1);
    };
    Record record;
    while (reader.next(record) && record.offset < run.soundBytes) {
        QByteArrayView utf8;
        if (record.type == RecordType::Reading) {
            RecordedReading reading;
            if (!ParseReading(record.payload, reading, utf8)) break;
            const qint64 line = breaks + (utf8.startsWith('\n') ? 1 : 0);
            put(utf8);
            if (seen) seen(line, reading);
        } else if (record.type == RecordType::Appended) {
            put(record.payload);
        } else if (record.type == RecordType::WholeText) {
            TextKind kind{};
            std::uint64_t saved = 0;
            if (!ParseWholeText(record.payload, kind, saved, utf8)) break;
            put(utf8);
        } else if (record.type == RecordType::Edit) {
            RecordedEdit edit;
            if (!ParseEdit(record.payload, edit, utf8)) break;
            if (!edited) continue;
            // The edit is made in the text so far: all of it is given first.
            if (!pending.isEmpty()) text(pending);
            pending.clear();
            breaks += utf8.count('\n') - qint64(edit.removedBreaks);
            edited(qint64(std::min<std::uint64_t>(edit.position, kMaxTextUnits)),
                   qint64(std::min<std::uint64_t>(edit.removed, kMaxTextUnits)), utf8);
        }
    }
    if (!pending.isEmpty()) text(pending);
    return true;
}

} // namespace

std::optional<UnfinishedRun> ReadUnfinishedRun(const QString& path) {
    const std::optional<QDateTime> started = RunStartOf(QFileInfo(path).fileName());
    if (!started) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (const auto read = ReadRecordsRun(file, path, *started)) return read->run;
    return ReadPlainTextRun(path, *started);
}

JournalText ReadJournal(const QString& path) {
    const std::optional<UnfinishedRun> run = ReadUnfinishedRun(path);
    if (!run || !run->records) return ReadPlainTextJournal(path);
    JournalText result;
    result.text = RunTextInMemory(*run, RestorePart::Whole);
    result.lines = run->lines;
    result.soundBytes = run->soundBytes;
    result.damaged = run->damaged;
    return result;
}

bool ReadRunText(const UnfinishedRun& run, RestorePart part, const TextPiece& text,
                 const ReadingSeen& reading, const TextEdited& edited) {
    return run.records ? StreamRecords(run, part, text, reading, edited)
                       : StreamPlainText(run, text);
}

QString RunTextInMemory(const UnfinishedRun& run, RestorePart part) {
    QByteArray utf8;
    QString text;
    const auto settle = [&] {
        text += QString::fromUtf8(utf8);
        utf8.clear();
    };
    ReadRunText(
        run, part, [&utf8](QByteArrayView piece) { utf8 += piece; }, {},
        [&](qint64 position, qint64 removed, QByteArrayView inserted) {
            settle();
            const qsizetype at = qsizetype(std::min<qint64>(position, text.size()));
            text.replace(at, qsizetype(std::min<qint64>(removed, text.size() - at)),
                         QString::fromUtf8(inserted));
        });
    settle();
    return text;
}

std::vector<UnfinishedRun> FindUnfinishedRuns(const QString& folder) {
    std::vector<UnfinishedRun> runs;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (IsJournalTemporary(name)) {
            if (!JournalFile::IsHeldElsewhere(path)) JournalFiles().remove(path);
            continue;
        }
        const std::optional<QDateTime> started = RunStartOf(name);
        if (!started) continue;
        if (JournalFile::IsHeldElsewhere(path)) continue; // a run still going on
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        if (const std::optional<RecordsRead> read = ReadRecordsRun(file, path, *started)) {
            if (read->clean) {
                file.close();
                JournalFiles().remove(path);
            } else if (read->run.unsavedLines > 0) {
                runs.push_back(read->run);
            }
            continue;
        }
        file.close();
        const std::optional<UnfinishedRun> plain = ReadPlainTextRun(path, *started);
        if (plain && plain->unsavedLines > 0) runs.push_back(*plain);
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
