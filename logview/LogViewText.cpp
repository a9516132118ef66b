#include "logview/LogViewText.h"

#include "logview/LogView.h"

LogViewText::LogViewText(LogView& view) : view_(view) {}

QString LogViewText::appendLine(const QString& line) {
    const LogTextBuffer& buffer = view_.buffer();
    const QString added =
        buffer.size() == 0 || buffer.endsWithLineBreak() ? line + u'\n' : u'\n' + line;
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

void LogViewText::replaceUtf8Text(QByteArrayView utf8) {
    view_.setUtf8Text(utf8);
}

void LogViewText::forEachLine(const std::function<bool(QStringView line)>& visit) const {
    const LogTextBuffer& buffer = view_.buffer();
    // What follows the text's last line break is no line.
    const bool breakAtEnd = buffer.size() == 0 || buffer.endsWithLineBreak();
    buffer.forEachLine(visit, buffer.lineCount() - (breakAtEnd ? 1 : 0));
}

bool LogViewText::isModified() const {
    return view_.isModified();
}

void LogViewText::setModified(bool modified) {
    view_.setModified(modified);
}
