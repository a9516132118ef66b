#pragma once

#include "datalog/LineBreaks.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace datalog {

// Larger files are refused instead of exhausting memory on their way into the log. A log of
// 30 million readings is about 480 MB; no log of a real run comes near this.
inline constexpr qint64 kLogFileCapacity = qint64{2} * 1024 * 1024 * 1024;

// A save, for a log that is encoded a piece at a time: the bytes it writes for `text` (CR LF
// line breaks, the locale's encoding, no byte-order mark; concatenated, the pieces of a text
// give the bytes of the whole, as long as no piece ends between the two halves of a surrogate
// pair), and the writing of them into the file at `path` as ReplaceFileContents does
// (datalog/FileReplace.h): the file stays the same file (its links, mode, owner and group are
// kept), and a failed save leaves a regular file whole and no partial file behind. A file that
// must be written in place has its old contents kept in `journalFolder` first, so that a kill
// midway is undone at the next start (WriteInPlaceKeepingTheOld); with no folder given, nothing
// is kept or recorded. The writing throws "Cannot create file <path>", "Stream write error", or
// the refusal of a save whose old contents cannot be kept.
QByteArray SavedBytes(QStringView text);
void WriteSavedLog(const QByteArray& bytes, const QString& path, const QString& journalFolder = {});

// A log file's text: up to its first zero byte, decoded from the locale's encoding, with every
// line break (CR LF, lone CR, lone LF) made '\n'. It is read a piece at a time and handed out as
// UTF-8, so that a large log is never held whole, as bytes or as UTF-16; or, for a small one,
// all at once. Throws "Cannot open file <path>" and "Text exceeds memo capacity" for a file that
// reports more than `capacity` bytes on construction; "Stream read error", and the capacity's
// error for what was read, where they are met.
class LogFileReader {
public:
    static constexpr qint64 kPieceBytes = qint64{1} << 20;

    explicit LogFileReader(const QString& path, qint64 capacity = kLogFileCapacity);

    // The file's size as it reports it: 0 for one that does not know (a pipe, a file in /proc).
    qint64 size() const { return size_; }
    qint64 bytesRead() const { return read_; }

    // The text's next piece; empty once it has all been handed out. Each piece is whole lines,
    // each with its '\n', but for the text's last line where that has none.
    QByteArray next();

    // The whole text at once, in place of the pieces: for a reader that has handed out none.
    QString wholeText();

private:
    // Up to kPieceBytes more of the file into `raw_`; false at its end.
    bool readMore();
    QByteArray nextConverted();

    QFile file_;
    qint64 capacity_;
    qint64 size_ = 0;
    qint64 read_ = 0;
    bool atEnd_ = false;     // of the file
    bool textEnded_ = false; // at the end of the file or at its first zero byte
    bool atStart_ = true;
    bool localIsUtf8_ = true; // the locale's encoding is UTF-8: the bytes are the text's
    PlainLineBreaks breaks_;
    QByteArray raw_;
    QByteArray carry_; // the start of a line whose end is still to be read
    // Any other encoding: the whole text converted once, handed out in pieces from here.
    QByteArray converted_;
    qsizetype convertedAt_ = 0;
};

} // namespace datalog
