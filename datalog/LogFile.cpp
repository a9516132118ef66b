#include "datalog/LogFile.h"

#include "datalog/FileReplace.h"
#include "datalog/LineBreaks.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace datalog {
namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

[[noreturn]] void cannotCreate(const QString& path) {
    fail(QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path));
}

[[noreturn]] void writeFailed() {
    fail(QStringLiteral("Stream write error"));
}

// The size is only a hint (files under /proc report 0, pipes have none), so the
// capacity is also checked against what is actually read.
QByteArray readAtMost(QFile& file, qint64 capacity) {
    const auto tooLarge = [] { fail(QStringLiteral("Text exceeds memo capacity")); };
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
        if (got < 0) fail(QStringLiteral("Stream read error"));
        bytes.resize(held + static_cast<qsizetype>(got));
        if (bytes.size() > capacity) tooLarge();
        if (got == 0) return bytes;
    }
}

} // namespace

void SaveLogFile(const QString& text, const QString& path) {
    const QByteArray bytes = WithCrLfLineBreaks(text).toLocal8Bit();
    switch (ReplaceFileContents(path, bytes)) {
    case ReplaceOutcome::Replaced:
        return;
    case ReplaceOutcome::CannotCreate:
        cannotCreate(path);
    case ReplaceOutcome::WriteFailed:
        writeFailed();
    }
}

QString ReadLogFile(const QString& path, qint64 capacity) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
    QByteArray bytes = readAtMost(file, capacity);
    // What follows a zero byte is not text of ours (a UTF-16 file, for one): the log stops there.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return WithPlainLineBreaks(QString::fromLocal8Bit(bytes));
}

} // namespace datalog
