#pragma once

#include "acquisition/ReadingSinks.h"

#include <QString>

#include <functional>
#include <memory>

namespace journal {
class Journal;
} // namespace journal

// The log of a run with no window: each reading's line appended to a file, written through and
// flushed as the window's journal is, or, with no file named, written to standard output. The
// lines use the decimal separator in force when each is written.
class LogFileSink final : public ReadingSink {
public:
    using TroubleReport = std::function<void(const QString& message)>;

    // `path` empty: standard output.
    LogFileSink(const QString& path, TroubleReport onTrouble);
    ~LogFileSink() override;

    void take(const Reading& reading) override;
    // Whole lines, '\n' breaks.
    void appendLines(const QString& text);
    // Flushes the file to its disk; true when every line given so far is there.
    bool flush();

    bool writesToFile() const { return !path_.isEmpty(); }
    // The file, or "standard output".
    QString where() const;

private:
    QString path_;
    std::unique_ptr<journal::Journal> journal_; // none: the lines go to standard output
    bool breakFirst_;                           // the file's last line has no break yet
};
