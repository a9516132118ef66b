#pragma once

#include "datalog/LogText.h"

#include <QByteArrayView>

class LogView;

// The data log kept in a LogView. The view's text is the log, so reading it back
// copies no more than a line at a time, and appends cost the same at any length.
class LogViewText final : public LogText {
public:
    explicit LogViewText(LogView& view);

    QString appendLine(const QString& line) override;
    // Built anew from the view's compact text at each call: as long as the log. For a save,
    // a journal snapshot or a test; never once per reading.
    QString wholeText() const override;
    bool isEmpty() const override;
    void replaceText(const QString& text) override;
    // As replaceText, from UTF-8 bytes with '\n' line breaks (see LogView::setUtf8Text).
    void replaceUtf8Text(QByteArrayView utf8);
    void forEachLine(const std::function<bool(QStringView line)>& visit) const override;
    bool isModified() const override;
    void setModified(bool modified) override;

private:
    LogView& view_;
};
