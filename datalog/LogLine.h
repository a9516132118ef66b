#pragma once

#include "datalog/LogText.h"

#include <QString>
#include <QTime>

#include <optional>
#include <string_view>

namespace datalog {

// The log line's one grammar, written and read: "hh:mm:ss,<value with one decimal>", 24-hour,
// no date, the value in the locale's decimal separator. Everything that writes or reads a log
// line goes through here.

// One reading as a log line. The value is widened exactly to double before it is formatted.
QString LogLine(float value, char decimalSeparator, QTime time);

// Adds the line for `value` at `now` (the local clock, read once) to the log; returns the
// text added, line break included.
QString AppendLogLine(LogText& log, float value, char decimalSeparator,
                      QTime now = QTime::currentTime());

// A log line read back, as text: what stands before its first comma (the time of day) and what
// follows it (the value). Nothing more is checked; each reader decides what it accepts of them.
struct LogLineFields {
    std::string_view timeOfDay;
    std::string_view value;
};

// `line` (without its line break) split at its first comma; nullopt for a line without one,
// which is no reading (a caption, a note the operator typed).
std::optional<LogLineFields> ReadLogLine(std::string_view line);

// Whether `line` is a reading exactly as LogLine writes a finite value, in either decimal
// separator: two digits each for hours, minutes and seconds, then an optional minus, digits, the
// separator and one digit. A line cut short anywhere is none.
bool IsWholeLogLine(std::string_view line);

} // namespace datalog
