#include "datalog/LogFile.h"

#include "datalog/FileReplace.h"
#include "datalog/SaveKeeping.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace datalog {
namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

[[noreturn]] void cannotCreate(const QString& path) {
    fail(QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path));
}

[[noreturn]] void cannotOpen(const QString& path) {
    fail(QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
}

[[noreturn]] void writeFailed() {
    fail(QStringLiteral("Stream write error"));
}

[[noreturn]] void readFailed() {
    fail(QStringLiteral("Stream read error"));
}

[[noreturn]] void tooLarge() {
    fail(QStringLiteral("Text exceeds memo capacity"));
}

// The size is only a hint (files under /proc report 0, pipes have none), so the
// capacity is also checked against what is actually read.
QByteArray readAtMost(QFile& file, qint64 capacity) {
    const qint64 sizeHint = file.size();
    if (sizeHint > capacity) tooLarge();

    constexpr qint64 chunk = qint64{1} << 20;
    QByteArray bytes;
    // One byte past the hint lets a file of the expected size end in the first buffer.
    bytes.reserve(static_cast<qsizetype>(sizeHint + 1));
    for (;;) {
        const qsizetype held = bytes.size();
        // Reading one byte past the capacity tells a file that is too large.
        const qint64 wanted = std::min(chunk, capacity + 1 - held);
        if (bytes.capacity() < held + wanted)
            bytes.reserve(std::max<qsizetype>(2 * bytes.capacity(), held + wanted));
        bytes.resize(held + static_cast<qsizetype>(wanted));
        const qint64 got = file.read(bytes.data() + held, wanted);
        if (got < 0) readFailed();
        bytes.resize(held + static_cast<qsizetype>(got));
        if (bytes.size() > capacity) tooLarge();
        if (got == 0) return bytes;
    }
}

// Qt decodes the locale's 8-bit text as UTF-8 on every Unix; elsewhere with the system's code
// page, which may be UTF-8 as well. Asked once, of a text that no other encoding reads the same.
bool LocalEncodingIsUtf8() {
    static const bool utf8 = [] {
        const char sample[] = "\xe6\x95\xb0\xe6\x8d\xae \xc2\xb0";
        return QString::fromLocal8Bit(sample) == QString::fromUtf8(sample);
    }();
    return utf8;
}

// What QString::fromLocal8Bit drops at the start of a UTF-8 text, and only there.
constexpr char kUtf8ByteOrderMark[] = "\xef\xbb\xbf";

} // namespace

QByteArray SavedBytes(QStringView text) {
    return WithCrLfLineBreaks(text).toLocal8Bit();
}

void WriteSavedLog(const QByteArray& bytes, const QString& path, const QString& journalFolder) {
    ReplaceOutcome outcome = ReplaceFileContents(path, bytes, journalFolder);
    if (outcome == ReplaceOutcome::OnlyInPlace)
        outcome = WriteInPlaceKeepingTheOld(path, bytes, journalFolder);
    switch (outcome) {
    case ReplaceOutcome::Replaced:
        return;
    case ReplaceOutcome::CannotCreate:
        cannotCreate(path);
    case ReplaceOutcome::WriteFailed:
    case ReplaceOutcome::OnlyInPlace:
        writeFailed();
    }
}

LogFileReader::LogFileReader(const QString& path, qint64 capacity)
    : file_(path), capacity_(capacity), localIsUtf8_(LocalEncodingIsUtf8()) {
    if (!file_.open(QIODevice::ReadOnly)) cannotOpen(path);
    size_ = file_.size();
    if (size_ > capacity_) tooLarge();
}

bool LogFileReader::readMore() {
    // One byte past the capacity tells a file that is too large.
    const qint64 wanted = std::min(kPieceBytes, capacity_ + 1 - read_);
    raw_.resize(static_cast<qsizetype>(wanted));
    const qint64 got = file_.read(raw_.data(), wanted);
    if (got < 0) readFailed();
    raw_.resize(static_cast<qsizetype>(got));
    read_ += got;
    if (read_ > capacity_) tooLarge();
    return got > 0;
}

QByteArray LogFileReader::next() {
    if (!localIsUtf8_) return nextConverted();
    while (!textEnded_) {
        atEnd_ = !readMore();
        QByteArrayView text(raw_);
        // What follows a zero byte is not text of ours: the log stops there. The rest is still
        // read, so that a file too large or unreadable fails as wholeText() fails.
        const auto* zero = static_cast<const char*>(std::memchr(text.data(), 0, text.size()));
        if (zero) text = text.first(zero - text.data());
        textEnded_ = atEnd_ || zero;
        if (atStart_ && !text.isEmpty()) {
            atStart_ = false;
            if (text.startsWith(kUtf8ByteOrderMark)) text = text.sliced(3);
        }
        QByteArray piece = std::move(carry_);
        carry_ = QByteArray();
        breaks_.convert(text, piece);
        if (textEnded_) {
            breaks_.finish(piece);
            while (!atEnd_)
                atEnd_ = !readMore();
            return piece;
        }
        const qsizetype lastBreak = piece.lastIndexOf('\n');
        if (lastBreak < 0) {
            carry_ = std::move(piece); // one line so far: the rest of it is still to come
            continue;
        }
        carry_ = piece.sliced(lastBreak + 1);
        piece.truncate(lastBreak + 1);
        return piece;
    }
    return std::exchange(carry_, QByteArray());
}

QString LogFileReader::wholeText() {
    textEnded_ = atEnd_ = true;
    QByteArray bytes = readAtMost(file_, capacity_);
    read_ = bytes.size();
    // What follows a zero byte is not text of ours (a UTF-16 file, for one): the log stops there.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return WithPlainLineBreaks(QString::fromLocal8Bit(bytes));
}

// Any other encoding than UTF-8 is decoded whole and handed out as UTF-8: slower, and as large
// as the text, but the same text.
QByteArray LogFileReader::nextConverted() {
    if (!textEnded_) converted_ = wholeText().toUtf8();
    const qsizetype left = converted_.size() - convertedAt_;
    if (left == 0) return {};
    qsizetype length = std::min<qsizetype>(left, kPieceBytes);
    if (length < left) {
        const qsizetype lastBreak =
            QByteArrayView(converted_).sliced(convertedAt_, length).lastIndexOf('\n');
        length = lastBreak < 0 ? left : lastBreak + 1;
    }
    QByteArray piece = converted_.sliced(convertedAt_, length);
    convertedAt_ += length;
    return piece;
}

} // namespace datalog
