#include "datalog/Replot.h"

#include "datalog/LogLine.h"
#include "numbers/NumberText.h"

#include <string>

namespace datalog {
namespace {

// The number grammar works on bytes; the error message must show the text as typed,
// so anything beyond ASCII goes through UTF-8.
void toUtf8(QStringView text, std::string& out) {
    out.clear();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            out = text.toUtf8().toStdString();
            return;
        }
        out += static_cast<char>(c.unicode());
    }
}

} // namespace

std::optional<float> ReplotValueOf(std::string_view utf8Line, char decimalSeparator) {
    // The time of day is not read: the replot plots a line's value at its place in the log.
    const std::optional<LogLineFields> fields = ReadLogLine(utf8Line);
    if (!fields) return std::nullopt;
    return numbers::ToSingle(numbers::TextToFloat(fields->value, decimalSeparator));
}

void ReplotLog(const LogText& log, char decimalSeparator, std::uint64_t& sampleCounter,
               const std::function<void(double x, double y)>& addPoint) {
    sampleCounter = 0;
    std::string lineText;
    log.forEachLine([&](QStringView line) {
        toUtf8(line, lineText);
        const std::optional<float> value = ReplotValueOf(lineText, decimalSeparator);
        if (!value) return true;
        addPoint(static_cast<double>(sampleCounter), static_cast<double>(*value));
        ++sampleCounter;
        return true;
    });
}

} // namespace datalog
