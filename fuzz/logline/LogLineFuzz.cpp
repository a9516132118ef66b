// The log line read back as its two readers read it: the recovery's check of a line a crash may
// have cut, and the replot's value, in either decimal separator. Bytes from a file someone else
// wrote reach both.
#include "datalog/LogLine.h"
#include "datalog/Replot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The replot's error for `line`, "" when its value converts.
std::string ReplotErrorOf(std::string_view line, char decimalSeparator) {
    try {
        datalog::ReplotValueOf(line, decimalSeparator);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<datalog::LogLineFields> fields = datalog::ReadLogLine(line);
    // The fields are the line's own bytes on either side of its first comma.
    if (fields && (fields->timeOfDay.data() != line.data() ||
                   fields->timeOfDay.find(',') != std::string_view::npos ||
                   fields->value.data() != line.data() + fields->timeOfDay.size() + 1 ||
                   fields->value.size() != size - fields->timeOfDay.size() - 1))
        std::abort();
    for (const char separator : {'.', ','})
        ReplotErrorOf(line, separator);
    if (!datalog::IsWholeLogLine(line)) return 0;
    // What the recovery keeps as a whole reading, the replot reads in the separator it was written
    // in; only a value beyond a float's range (no sensor's) is refused.
    if (!fields) std::abort();
    const char written = fields->value[fields->value.size() - 2];
    const std::string error = ReplotErrorOf(line, written);
    if (!error.empty() && error != "Floating point overflow") std::abort();
    return 0;
}
