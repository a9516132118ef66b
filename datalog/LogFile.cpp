#include "datalog/LogFile.h"

#include "datalog/LineBreaks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// Renaming a temporary file over a device would replace the device itself (as root,
// /dev/null would become a plain file), so devices and pipes are written in place.
bool isDeviceOrPipe(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

void writeInPlace(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) cannotCreate(path);
    if (file.write(bytes) != bytes.size()) writeFailed();
}

void writeAtomically(const QByteArray& bytes, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) cannotCreate(path);
    // A QSaveFile that is not committed removes its temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit()) writeFailed();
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
    if (isDeviceOrPipe(path))
        writeInPlace(bytes, path);
    else
        writeAtomically(bytes, path);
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
