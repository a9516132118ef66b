// A journal as a crash, a file system or another program may leave it, read back as a start
// reads it: what it offers, and the text a restore gives, must agree, whatever the bytes. The
// first byte says whether a state file of an older program lies beside it (the next 24 bytes:
// its saved lines, flushed bytes and line breaks); the rest is the journal.
#include "journal/JournalRecovery.h"
#include "journal/JournalState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

qint64 Int64At(const std::uint8_t* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return static_cast<qint64>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run-20261212-101502.csv"));
    QFile::remove(journal::StatePathOf(path));
    std::size_t at = 0;
    if (size > 25 && (data[0] & 1) != 0) {
        journal::WriteJournalState(path,
                                   {Int64At(data + 1), Int64At(data + 9), Int64At(data + 17)});
        at = 25;
    } else if (size > 0) {
        at = 1;
    }
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(reinterpret_cast<const char*>(data + at), qint64(size - at));
    }

    const auto run = journal::ReadUnfinishedRun(path);
    if (!run) std::abort(); // every file with a journal's name is read as one
    const journal::JournalText text = journal::ReadJournal(path);
    if (run->lines < 0 || run->unsavedLines < 0 || run->unsavedLines > run->lines) std::abort();
    if (run->soundBytes < 0 || run->soundBytes > qint64(size - at)) std::abort();
    if (run->records && text.lines != run->lines) std::abort();

    // Streamed, with each edit made where the text so far puts it, as the window restores.
    QString streamed;
    QByteArray pending;
    std::int64_t readings = 0;
    journal::ReadRunText(
        *run, journal::RestorePart::Whole, [&](QByteArrayView piece) { pending += piece; },
        [&](qint64 line, const journal::RecordedReading&) {
            if (line < 0) std::abort();
            ++readings;
        },
        [&](qint64 position, qint64 removed, QByteArrayView inserted) {
            streamed += QString::fromUtf8(std::exchange(pending, QByteArray()));
            if (position < 0 || removed < 0) std::abort();
            position = std::min<qint64>(position, streamed.size());
            removed = std::min<qint64>(removed, streamed.size() - position);
            streamed.replace(position, removed, QString::fromUtf8(inserted));
        });
    streamed += QString::fromUtf8(pending);
    if (run->records && streamed != text.text) std::abort();
    journal::ReadRunText(*run, journal::RestorePart::SinceLastSave, [](QByteArrayView) {});

    // A start never removes a journal of plain text, nor one with lines it cannot say are saved.
    const auto runs = journal::FindUnfinishedRuns(dir.path());
    if (!QFile::exists(path) && (!run->records || run->damaged || run->unsavedLines > 0))
        std::abort();
    if (runs.size() > 1) std::abort();
    return 0;
}
