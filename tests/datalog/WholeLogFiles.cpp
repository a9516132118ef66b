#include "tests/datalog/WholeLogFiles.h"

#include "datalog/Replot.h"

namespace datalog {

void SaveLogFile(const QString& text, const QString& path) {
    WriteSavedLog(SavedBytes(text), path);
}

QString ReadLogFile(const QString& path, qint64 capacity) {
    LogFileReader reader(path, capacity);
    return reader.wholeText();
}

void OpenLogFile(LogText& log, const QString& path, char decimalSeparator,
                 std::uint64_t& sampleCounter,
                 const std::function<void(double x, double y)>& addPoint) {
    const QString text = ReadLogFile(path);
    log.replaceText(text);
    ReplotLog(log, decimalSeparator, sampleCounter, addPoint);
}

} // namespace datalog
