#pragma once

// Log files saved, read and opened as one whole text, the way the program did it before it read
// and wrote them a piece at a time. The program no longer does; tests keep these as the plain
// reference the program's own reading and writing are held against, and benchmarks as the
// baseline they are measured against.

#include "datalog/LogFile.h"
#include "datalog/LogText.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace datalog {

// Writes `text` as a save does (SavedBytes, WriteSavedLog), with its errors.
void SaveLogFile(const QString& text, const QString& path);

// The file's text as LogFileReader reads it, all at once; with its errors.
QString ReadLogFile(const QString& path, qint64 capacity = kLogFileCapacity);

// Opens a saved log in place of the current one and replots it (ReplotLog). The file is read
// before anything changes, so a file that cannot be read leaves the log, the chart and
// `sampleCounter` as they were. The opened text counts as saved.
void OpenLogFile(LogText& log, const QString& path, char decimalSeparator,
                 std::uint64_t& sampleCounter,
                 const std::function<void(double x, double y)>& addPoint);

} // namespace datalog
