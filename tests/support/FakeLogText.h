#pragma once

#include "datalog/LogText.h"

#include <QString>

// The log kept in a plain string: what the log's users need of it, without a widget.
class FakeLogText final : public LogText {
public:
    QString appendLine(const QString& line) override {
        const QString added =
            text_.isEmpty() || text_.endsWith(u'\n') ? line + u'\n' : u'\n' + line;
        text_ += added;
        modified_ = true;
        return added;
    }
    QString wholeText() const override { return text_; }
    bool isEmpty() const override { return text_.isEmpty(); }
    void replaceText(const QString& text) override {
        text_ = text;
        modified_ = false;
    }
    void forEachLine(const std::function<bool(QStringView line)>& visit) const override {
        qsizetype start = 0;
        while (start < text_.size()) {
            qsizetype end = text_.indexOf(u'\n', start);
            if (end < 0) end = text_.size();
            if (!visit(QStringView(text_).mid(start, end - start))) return;
            start = end + 1;
        }
    }
    bool isModified() const override { return modified_; }
    void setModified(bool modified) override { modified_ = modified; }

private:
    QString text_;
    bool modified_ = false;
};
