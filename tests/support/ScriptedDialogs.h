#pragma once

#include "dialogs/DialogSeam.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Answers the program's dialogs from a script instead of a person. An unscripted file
// dialog is cancelled; an unscripted question is answered Cancel; an unscripted print
// dialog or dialog of the program's own is cancelled.
class ScriptedDialogs final : public DialogSeam {
public:
    struct Message {
        QString caption;
        QString text;
        MessageIcon icon;
        QString detail;
    };

    // A null QString answers Cancel.
    std::deque<QString> saveAnswers;
    std::deque<QString> openAnswers;
    std::deque<Answer> questionAnswers;
    std::vector<QString> initialNames; // what each file dialog offered
    std::vector<Message> messages;
    std::vector<QString> questions;
    // The print dialog: set up `printer` as a person would and say whether to print.
    std::function<bool(QPrinter& printer)> printDialog;
    // A dialog of the program's own: edit it as a person would and say whether to accept.
    std::function<bool(QDialog& dialog)> ownDialog;
    // Runs while a message is "on screen", as the event loop would run timer ticks.
    std::function<void()> whileMessageShown;

    std::optional<QString> chooseSaveFile(QWidget*, const QString& initialName) override {
        return next(saveAnswers, initialName);
    }
    std::optional<QString> chooseOpenFile(QWidget*, const QString& initialName) override {
        return next(openAnswers, initialName);
    }
    void showMessage(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                     const QString& detail = {}) override {
        messages.push_back({caption, text, icon, detail});
        if (whileMessageShown) {
            auto during = std::move(whileMessageShown);
            during();
        }
    }
    Answer askYesNoCancel(QWidget*, const QString&, const QString& text) override {
        questions.push_back(text);
        if (questionAnswers.empty()) return Answer::Cancel;
        const Answer answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    // An unscripted Yes/No question is answered No.
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override {
        const Answer answer = askYesNoCancel(parent, caption, text);
        return answer == Answer::Cancel ? Answer::No : answer;
    }
    bool runPrintDialog(QWidget*, QPrinter& printer) override {
        return printDialog && printDialog(printer);
    }
    bool runDialog(QDialog& dialog) override { return ownDialog && ownDialog(dialog); }

private:
    std::optional<QString> next(std::deque<QString>& answers, const QString& initial) {
        initialNames.push_back(initial);
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isNull()) return std::nullopt;
        return answer;
    }
};
