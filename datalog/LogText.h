#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// The data log as text: what the rest of the program may do with it. Line breaks are
// '\n' in the text handed in and out (see LineBreaks.h).
class LogText {
public:
    virtual ~LogText() = default;

    // Adds `line` as the new last line, followed by a line break when the text was empty
    // or ended with one; an unterminated last line keeps its own line. The caret goes
    // after the new line, and the log counts as modified. Returns the text added: the line
    // with its break after it, or before it.
    virtual QString appendLine(const QString& line) = 0;
    virtual QString wholeText() const = 0;
    virtual bool isEmpty() const = 0;
    // A fresh text, as if just loaded: not modified afterwards.
    virtual void replaceText(const QString& text) = 0;
    // Visits each line in order, without its line break; a text ending in a line
    // break has no empty last line. Stops early when `visit` returns false.
    virtual void forEachLine(const std::function<bool(QStringView line)>& visit) const = 0;
    // Whether the text changed since it was last replaced or marked saved.
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
};
