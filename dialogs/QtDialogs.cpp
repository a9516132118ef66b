#include "dialogs/QtDialogs.h"

#include "dialogs/PatternFileDialog.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

// The progress bar's steps, and how often it follows the work.
constexpr int kProgressSteps = 1000;
constexpr int kProgressPollMs = 15;

// Written by the work's thread, read by the window's.
class SharedProgress final : public ProgressReport {
public:
    bool report(qint64 done, qint64 total) override {
        done_ = done;
        total_ = total;
        return !cancelled_;
    }
    int steps() const {
        const qint64 total = total_;
        if (total <= 0) return 0;
        return static_cast<int>(
            std::clamp<qint64>(done_ * kProgressSteps / total, 0, kProgressSteps));
    }
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    std::atomic<qint64> done_{0};
    std::atomic<qint64> total_{0};
    std::atomic<bool> cancelled_{false};
};

std::optional<QString> runFileDialog(QWidget* parent, const QString& initialName,
                                     QFileDialog::AcceptMode mode) {
    PatternFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // AnyFile for both: the open dialog hands back a typed name of a missing file, and
    // the caller reports it when the file cannot be opened.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtDialogs::chooseSaveFile(QWidget* parent, const QString& initialName) {
    return runFileDialog(parent, initialName, QFileDialog::AcceptSave);
}

std::optional<QString> QtDialogs::chooseOpenFile(QWidget* parent, const QString& initialName) {
    return runFileDialog(parent, initialName, QFileDialog::AcceptOpen);
}

void QtDialogs::showMessage(QWidget* parent, const QString& caption, const QString& text,
                            MessageIcon icon, const QString& detail) {
    const QMessageBox::Icon boxIcon = icon == MessageIcon::Error      ? QMessageBox::Critical
                                      : icon == MessageIcon::Question ? QMessageBox::Question
                                                                      : QMessageBox::NoIcon;
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

DialogSeam::Answer QtDialogs::askYesNoCancel(QWidget* parent, const QString& caption,
                                             const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

DialogSeam::Answer QtDialogs::askYesNo(QWidget* parent, const QString& caption,
                                       const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

bool QtDialogs::runPrintDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::runDialog(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

// The dialog shows itself once the work has run for the delay (or sooner, when its progress so
// far says it will take longer: QProgressDialog's own estimate). Until it shows, the window's
// input waits in the queue, as it waits while a handler runs; once shown, it is modal.
bool QtDialogs::runWithProgress(QWidget* parent, const QString& caption, const QString& label,
                                bool cancellable, const Work& work) {
    QProgressDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    if (!cancellable) dialog.setCancelButton(nullptr);
    dialog.setRange(0, kProgressSteps);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(progressDelayMs_);
    dialog.setValue(0); // its clock starts here

    SharedProgress progress;
    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    bool inputAllowed = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancellable && dialog.wasCanceled()) progress.cancel();
        if (!progress.cancelled() && progress.steps() > dialog.value())
            dialog.setValue(progress.steps());
        if (ended || dialog.isVisible() != inputAllowed) loop.quit();
    });
    poll.start();
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
        // The loop is left at once rather than at the next poll; it outlives this thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    while (!ended) {
        inputAllowed = dialog.isVisible();
        loop.exec(inputAllowed ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return !progress.cancelled();
}
