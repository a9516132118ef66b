#include "logview/LogViewText.h"

#include "logview/LogView.h"

LogViewText::LogViewText(LogView& view) : view_(view) {}

QString LogViewText::appendLine(const QString& line) {
    const QString& text = view_.buffer().text();
    const QString added = text.isEmpty() || text.endsWith(u'\n') ? line + u'\n' : u'\n' + line;
    view_.append(added);
    view_.setCaretPosition(view_.buffer().size());
    return added;
}

QString LogViewText::wholeText() const {
    return view_.buffer().text();
}

bool LogViewText::isEmpty() const {
    return view_.buffer().size() == 0;
}

void LogViewText::replaceText(const QString& text) {
    view_.setText(text);
}

void LogViewText::forEachLine(const std::function<bool(QStringView line)>& visit) const {
    const LogTextBuffer& buffer = view_.buffer();
    // What follows the text's last line break is no line.
    qsizetype lines = buffer.lineCount();
    if (buffer.line(lines - 1).isEmpty()) --lines;
    for (qsizetype i = 0; i < lines; ++i)
        if (!visit(buffer.line(i))) return;
}

bool LogViewText::isModified() const {
    return view_.isModified();
}

void LogViewText::setModified(bool modified) {
    view_.setModified(modified);
}
