#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace datalog {

class OpenedTextCopy;

// The values a replot reads from a log, in order, in blocks that are never moved or copied as
// more come: ten million of them take 40 MB, with no second copy while they grow.
class ReplotValues {
public:
    static constexpr std::size_t kBlockValues = std::size_t{1} << 16;

    void append(float value);
    std::size_t size() const { return size_; }
    const std::vector<std::vector<float>>& blocks() const { return blocks_; }

private:
    std::vector<std::vector<float>> blocks_;
    std::size_t size_ = 0;
};

// Opening a log file away from the window's thread, so that the window goes on painting and an
// open can be cancelled. The file is read a piece at a time (LogFileReader); each piece of its
// text goes as UTF-8 to `text`, which builds the log's new text, while a second thread reads the
// replot's values from it (ReplotValueOf, the replot's own rule) and a third writes it to the
// journal's rewrite. Nothing the window shows is touched: the caller puts the results in place
// on its own thread once run() has returned true, or drops them.
class LogFileOpening {
public:
    using TextPiece = std::function<void(QByteArrayView utf8)>;
    // Told how many of the file's bytes were read, and its size (0 when unknown), before the
    // first piece and after each; returns false to stop the open.
    using Progress = std::function<bool(qint64 bytesRead, qint64 fileSize)>;

    // `journal` may be null: the open then writes no copy of the text.
    LogFileOpening(QString path, char decimalSeparator, OpenedTextCopy* journal);

    // Throws the file's errors, worded as LogFileReader words them. False when `progress` stopped
    // the open; what was made so far is then of no use.
    bool run(const TextPiece& text, const Progress& progress);

    // What ReplotLog reads from the same text: the values up to the first one that does not
    // convert, and that one's error ("'<text>' is not a valid floating point value" or
    // "Floating point overflow"), none when every value converted.
    const ReplotValues& values() const { return values_; }
    const std::optional<std::string>& valueError() const { return valueError_; }

private:
    void readValues(QByteArrayView utf8);

    QString path_;
    char decimalSeparator_;
    OpenedTextCopy* journal_;
    ReplotValues values_;
    std::optional<std::string> valueError_;
    std::string decoded_; // a line with characters beyond ASCII, as the log's text holds it
};

} // namespace datalog
