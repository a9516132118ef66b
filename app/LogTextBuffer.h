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

    // Takes `text` with any line breaks (CR LF, lone CR or LF).
    void assign(QStringView text);
    // `text` may hold line breaks of any kind; they become '\n'. Returns the length
    // inserted. At the end this costs only the appended text, however long the log.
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
    // The text as handed out of the log: CR LF line breaks.
    QString textWithCrLf() const;

    static QString withPlainLineBreaks(QStringView text);

private:
    QString text_;
    std::vector<qsizetype> lineStarts_{0};
};
