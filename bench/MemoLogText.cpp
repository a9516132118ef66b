#include "bench/MemoLogText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Inside a block the box keeps a line break typed with Shift+Enter as U+2028; the
// operator sees a new line, so the log has one there too.
constexpr QChar kLineSeparator = QChar::LineSeparator;

} // namespace

MemoLogText::MemoLogText(QPlainTextEdit& memo) : memo_(memo) {}

QString MemoLogText::appendLine(const QString& line) {
    QTextDocument& document = *memo_.document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // An empty last block is an empty text or one that ends with a line break.
    const QTextBlock last = document.lastBlock();
    const bool endsWithLineBreak = last.length() == 1 || last.text().endsWith(kLineSeparator);
    // A logged reading is data, not an edit: Ctrl+Z must not take it back, and an undo
    // history would grow with every line for as long as the program runs.
    const bool undoWasEnabled = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    cursor.beginEditBlock();
    if (endsWithLineBreak) {
        cursor.insertText(line);
        cursor.insertBlock();
    } else {
        cursor.insertBlock();
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undoWasEnabled);
    memo_.setTextCursor(cursor);
    return endsWithLineBreak ? line + u'\n' : u'\n' + line;
}

QString MemoLogText::wholeText() const {
    // The raw text keeps what toPlainText() would alter (no-break spaces); blocks are
    // separated by U+2029 there, with none after the last.
    QString text = memo_.document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == kLineSeparator) c = u'\n';
    return text;
}

bool MemoLogText::isEmpty() const {
    return memo_.document()->isEmpty();
}

void MemoLogText::replaceText(const QString& text) {
    memo_.setPlainText(text);
    memo_.document()->setModified(false);
}

void MemoLogText::forEachLine(const std::function<bool(QStringView line)>& visit) const {
    // One copy of the whole text is far cheaper than asking each block for its text.
    const QString raw = memo_.document()->toRawText();
    const QChar* chars = raw.constData();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (chars[i] != QChar::ParagraphSeparator && chars[i] != kLineSeparator) continue;
        if (!visit(QStringView(chars + lineStart, i - lineStart))) return;
        lineStart = i + 1;
    }
    // What follows the text's last line break is no line.
    if (lineStart < raw.size()) visit(QStringView(chars + lineStart, raw.size() - lineStart));
}

bool MemoLogText::isModified() const {
    return memo_.document()->isModified();
}

void MemoLogText::setModified(bool modified) {
    memo_.document()->setModified(modified);
}
