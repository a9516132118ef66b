#pragma once

#include "datalog/LogText.h"
#include "journal/Journal.h"

namespace journal {

// The log as the program writes it: every change the program makes reaches the journal too.
// A logged line is appended to it, an opened text starts it over, a save marks it saved.
// (The operator's own edits bypass this; the window hands them to the journal in snapshots.)
class JournaledLog final : public LogText {
public:
    JournaledLog(LogText& log, Journal& journal) : log_(log), journal_(journal) {}

    QString appendLine(const QString& line) override {
        const QString added = log_.appendLine(line);
        journal_.append(added);
        return added;
    }
    QString wholeText() const override { return log_.wholeText(); }
    bool isEmpty() const override { return log_.isEmpty(); }
    void replaceText(const QString& text) override {
        log_.replaceText(text);
        journal_.startOver(text);
    }
    void forEachLine(const std::function<bool(QStringView line)>& visit) const override {
        log_.forEachLine(visit);
    }
    bool isModified() const override { return log_.isModified(); }
    void setModified(bool modified) override {
        log_.setModified(modified);
        if (!modified) journal_.markSaved();
    }

private:
    LogText& log_;
    Journal& journal_;
};

} // namespace journal
