#pragma once

#include "datalog/LogText.h"

class QPlainTextEdit;

// The data log kept in Qt's stock text box, as the window once kept it: the baseline the
// log view's benchmarks compare against. Appends touch only the end of the document.
class MemoLogText final : public LogText {
public:
    explicit MemoLogText(QPlainTextEdit& memo);

    QString appendLine(const QString& line) override;
    QString wholeText() const override;
    bool isEmpty() const override;
    void replaceText(const QString& text) override;
    void forEachLine(const std::function<bool(QStringView line)>& visit) const override;
    bool isModified() const override;
    void setModified(bool modified) override;

private:
    QPlainTextEdit& memo_;
};
