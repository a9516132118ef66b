#pragma once

#include "dialogs/DialogSeam.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Answers the program's dialogs from a script instead of a person. An unscripted file
// dialog is cancelled; an unscripted question is answered Cancel; an unscripted print
// dialog or dialog of the program's own is cancelled. Work with its progress runs on a thread of
// its own, as in the program, and its progress is always "shown" and recorded: what the
// program shows only after half a second, a test sees at once.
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

    // Each piece of work run with its progress shown, and what it reported.
    struct Progress {
        QString caption;
        QString label;
        bool cancellable = false;
        std::vector<std::pair<qint64, qint64>> reports; // done, total
        bool cancelled = false;
    };
    std::vector<Progress> progresses;
    // The operator presses Cancel at the work's n-th report (from 1); 0: never.
    int cancelAtReport = 0;
    // Runs on this thread while the work waits in its first report, as the event loop would
    // run meanwhile (timers, paints).
    std::function<void()> whileWorking;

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

    bool runWithProgress(QWidget*, const QString& caption, const QString& label, bool cancellable,
                         const Work& work) override {
        Reports reports(cancellable ? cancelAtReport : 0, whileWorking != nullptr);
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                work(reports);
            } catch (...) {
                failure = std::current_exception();
            }
            reports.ended();
        });
        if (reports.waitForFirst()) {
            auto during = std::move(whileWorking);
            during();
            reports.goOn();
        }
        worker.join();
        progresses.push_back({caption, label, cancellable, reports.seen(), reports.cancelled()});
        if (failure) std::rethrow_exception(failure);
        return !reports.cancelled();
    }

private:
    // What the work reports, from its thread; the first report can hold it until told to go on.
    class Reports final : public ProgressReport {
    public:
        Reports(int cancelAt, bool holdFirst) : cancelAt_(cancelAt), holdFirst_(holdFirst) {}
        bool report(qint64 done, qint64 total) override {
            std::unique_lock lock(mutex_);
            seen_.emplace_back(done, total);
            if (cancelAt_ > 0 && seen_.size() >= std::size_t(cancelAt_)) cancelled_ = true;
            if (holdFirst_ && seen_.size() == 1) {
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
            return !cancelled_;
        }
        void ended() {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
        // True when the work waits in its first report; false when it ended without one.
        bool waitForFirst() {
            if (!holdFirst_) return false;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return ended_ || !seen_.empty(); });
            return !seen_.empty();
        }
        void goOn() {
            const std::lock_guard lock(mutex_);
            released_ = true;
            changed_.notify_all();
        }
        std::vector<std::pair<qint64, qint64>> seen() {
            const std::lock_guard lock(mutex_);
            return seen_;
        }
        bool cancelled() {
            const std::lock_guard lock(mutex_);
            return cancelled_;
        }

    private:
        const int cancelAt_;
        const bool holdFirst_;
        std::mutex mutex_;
        std::condition_variable changed_;
        std::vector<std::pair<qint64, qint64>> seen_;
        bool cancelled_ = false;
        bool released_ = false;
        bool ended_ = false;
    };

    std::optional<QString> next(std::deque<QString>& answers, const QString& initial) {
        initialNames.push_back(initial);
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isNull()) return std::nullopt;
        return answer;
    }
};
