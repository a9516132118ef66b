#pragma once

#include "datalog/LogText.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace datalog {

// What the replot reads from one line of the log: the value text ReadLogLine finds after its
// first comma, as a number typed in the form of `decimalSeparator` (numbers::TextToFloat), rounded
// to a 32-bit float; nullopt for a line without a comma. `utf8Line` is the line as UTF-8. Throws
// as ReplotLog does.
std::optional<float> ReplotValueOf(std::string_view utf8Line, char decimalSeparator);

// Puts the log's values back on the chart: `sampleCounter` starts again at 0 and, for
// each line holding a ",", the text after its first comma is read as a number (the
// current `decimalSeparator`), rounded to a 32-bit float and passed to `addPoint` at
// X = `sampleCounter`, which then advances. Lines without a comma are skipped.
// A value that does not convert ends the replot by throwing
// "'<value text>' is not a valid floating point value" or "Floating point overflow";
// the points before it stay added and `sampleCounter` counts them.
void ReplotLog(const LogText& log, char decimalSeparator, std::uint64_t& sampleCounter,
               const std::function<void(double x, double y)>& addPoint);

} // namespace datalog
