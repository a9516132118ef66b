#include "datalog/LogLine.h"

#include "numbers/NumberText.h"

namespace datalog {

QString LogLine(float value, char decimalSeparator, QTime time) {
    QString line = QString::asprintf("%.2d:%.2d:%.2d,", time.hour(), time.minute(), time.second());
    const std::string number =
        numbers::FormatOneDecimal(static_cast<double>(value), decimalSeparator);
    line += QLatin1String(number.data(), static_cast<qsizetype>(number.size()));
    return line;
}

QString AppendLogLine(LogText& log, float value, char decimalSeparator, QTime now) {
    return log.appendLine(LogLine(value, decimalSeparator, now));
}

} // namespace datalog
