#pragma once

#include "datalog/LogText.h"

#include <QString>
#include <QTime>

namespace datalog {

// One reading as a log line: "hh:mm:ss,<value with one decimal>", 24-hour, no date.
// The value is widened exactly to double before it is formatted.
QString LogLine(float value, char decimalSeparator, QTime time);

// Adds the line for `value` at `now` (the local clock, read once) to the log; returns the
// text added, line break included.
QString AppendLogLine(LogText& log, float value, char decimalSeparator,
                      QTime now = QTime::currentTime());

} // namespace datalog
