#pragma once

#include <QString>
#include <QtGlobal>

namespace datalog {

// Larger files are refused instead of exhausting memory on their way into the log.
inline constexpr qint64 kLogFileCapacity = qint64{256} * 1024 * 1024;

// Writes `text` with CR LF line breaks, in the locale's encoding, no byte-order mark, into the
// file at `path` as ReplaceFileContents does (datalog/FileReplace.h): the file stays the same
// file (its links, mode, owner and group are kept), and a failed save leaves a regular file
// whole and no partial file behind. Throws "Cannot create file <path>" or "Stream write error".
void SaveLogFile(const QString& text, const QString& path);

// The file's text up to its first zero byte, decoded from the locale's encoding,
// with every line break (CR LF, lone CR, lone LF) made '\n'. Throws
// "Cannot open file <path>", "Text exceeds memo capacity" for a file larger than
// `capacity` bytes, or "Stream read error".
QString ReadLogFile(const QString& path, qint64 capacity = kLogFileCapacity);

} // namespace datalog
