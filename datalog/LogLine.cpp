#include "datalog/LogLine.h"

#include "numbers/NumberText.h"

namespace datalog {
namespace {

constexpr char kFieldSeparator = ',';

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "hh:mm:ss": the shape LogLine gives the time, the ranges not checked.
bool IsWrittenTimeOfDay(std::string_view text) {
    if (text.size() != 8) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool colon = i % 3 == 2;
        if (colon ? text[i] != ':' : !IsDigit(text[i])) return false;
    }
    return true;
}

// "-?d+[.,]d": a value with one decimal, in whichever separator the locale of the run had.
bool IsWrittenValue(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    if (text.size() < 3 || !IsDigit(text.back())) return false;
    const char separator = text[text.size() - 2];
    if (separator != '.' && separator != ',') return false;
    text.remove_suffix(2);
    for (const char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

} // namespace

QString LogLine(float value, char decimalSeparator, QTime time) {
    QString line = QString::asprintf("%.2d:%.2d:%.2d%c", time.hour(), time.minute(), time.second(),
                                     kFieldSeparator);
    const std::string number =
        numbers::FormatOneDecimal(static_cast<double>(value), decimalSeparator);
    line += QLatin1String(number.data(), static_cast<qsizetype>(number.size()));
    return line;
}

QString AppendLogLine(LogText& log, float value, char decimalSeparator, QTime now) {
    return log.appendLine(LogLine(value, decimalSeparator, now));
}

std::optional<LogLineFields> ReadLogLine(std::string_view line) {
    const std::size_t separator = line.find(kFieldSeparator);
    if (separator == std::string_view::npos) return std::nullopt;
    return LogLineFields{line.substr(0, separator), line.substr(separator + 1)};
}

bool IsWholeLogLine(std::string_view line) {
    const std::optional<LogLineFields> fields = ReadLogLine(line);
    return fields && IsWrittenTimeOfDay(fields->timeOfDay) && IsWrittenValue(fields->value);
}

} // namespace datalog
