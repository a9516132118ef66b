#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The log's text as one string with '\n' line breaks, plus where each line starts:
// about two bytes per character and eight per line, where a rich-text document
// spends hundreds of bytes on every line.
class LogTextBuffer {
public:
    LogTextBuffer() = default;

    // Texts come in with '\n' line breaks (see datalog/LineBreaks.h).
    void assign(QStringView text);
    // Returns the length inserted. At the end this costs only the appended text, however
    // long the log.
    qsizetype insert(qsizetype position, QStringView text);
    void remove(qsizetype position, qsizetype count);

    const QString& text() const { return text_; }
    qsizetype size() const { return text_.size(); }
    // At least one: an empty text, or one ending in a line break, has an empty last line.
    qsizetype lineCount() const { return qsizetype(lineStarts_.size()); }
    qsizetype lineStart(qsizetype line) const { return lineStarts_[size_t(line)]; }
    qsizetype lineEnd(qsizetype line) const;
    QStringView line(qsizetype line) const;
    qsizetype lineOf(qsizetype position) const;

private:
    QString text_;
    std::vector<qsizetype> lineStarts_{0};
};
