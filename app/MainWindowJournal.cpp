// The main window's journal of the log: created with the window, fed by every change to the
// log, and, at start, the restore of a run that did not end cleanly.
#include "app/MainWindow.h"

#include "app/HandlerGuard.h"
#include "chart/ChartWidget.h"
#include "journal/Journal.h"
#include "journal/JournalRecovery.h"
#include "journal/JournaledLog.h"
#include "datalog/LogFileOpening.h"
#include "datalog/Replot.h"
#include "logview/LogTextBuffer.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "session/JournalFolder.h"
#include "session/UnfinishedRunRestore.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kFlushIntervalMs = 1000;
// Long enough that typing in a million-line log does not write it out again and again.
constexpr int kEditSnapshotDelayMs = 3000;

const QString kRestoringLabel = QStringLiteral("正在恢复数据……");

QString RestoreQuestion(const journal::UnfinishedRun& run, std::size_t othersLeft,
                        const QString& folder) {
    QString text = QStringLiteral("上次运行（%1 开始）没有正常结束，留下 %2 行尚未保存的数据。\n"
                                  "是否恢复这些数据？")
                       .arg(StartedAt(run))
                       .arg(run.unsavedLines);
    if (othersLeft > 0)
        text += QStringLiteral("\n\n另有 %1 次未结束的运行，数据保留在：\n%2")
                    .arg(othersLeft)
                    .arg(QDir::toNativeSeparators(folder));
    return text;
}

QString KeptNotice(const QString& path) {
    return QStringLiteral("上次运行的数据保留在以下文件中，可以用“打开文件”打开：\n%1")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

void TForm1::createJournal() {
    journal_ = std::make_unique<journal::Journal>(
        DefaultJournalFolder(), QDateTime::currentDateTime(), [this] { return log_->wholeText(); },
        [this](const QString& message) {
            // Shown after the tick that met the trouble has ended, never in the middle of it.
            QMetaObject::invokeMethod(
                this, [this, message] { errorBox_.report(message); }, Qt::QueuedConnection);
        });
    journaledLog_ = std::make_unique<journal::JournaledLog>(*log_, *journal_);

    journalTimer_ = new QTimer(this);
    journalTimer_->setInterval(kFlushIntervalMs);
    connect(journalTimer_, &QTimer::timeout, this, [this] { journal_->tick(); });
    journalTimer_->start();

    editSnapshotTimer_ = new QTimer(this);
    editSnapshotTimer_->setSingleShot(true);
    editSnapshotTimer_->setInterval(kEditSnapshotDelayMs);
    connect(editSnapshotTimer_, &QTimer::timeout, this, [this] {
        journal_->replace(log_->wholeText(), firstEditedLine_);
        firstEditedLine_ = -1;
    });
    connect(Memo1, &LogView::textEdited, this, &TForm1::journalEdits);
}

void TForm1::journalEdits(qsizetype position) {
    const qsizetype line = Memo1->buffer().lineOf(position);
    firstEditedLine_ = firstEditedLine_ < 0 ? line : std::min(firstEditedLine_, line);
    editSnapshotTimer_->start();
}

void TForm1::restoreUnfinishedRun(RestoreMode mode) {
    const std::optional<UnfinishedRunFound> found = NewestUnfinishedRun(DefaultJournalFolder());
    if (found) restoreRun(found->run, found->othersLeft, mode);
}

void TForm1::restoreRun(const journal::UnfinishedRun& run, std::size_t othersLeft,
                        RestoreMode mode) {
    if (mode == RestoreMode::Ask &&
        dialogs_.askYesNo(this, errorBox_.caption(),
                          RestoreQuestion(run, othersLeft, DefaultJournalFolder())) !=
            DialogSeam::Answer::Yes) {
        dialogs_.showMessage(this, errorBox_.caption(), KeptNotice(run.path),
                             DialogSeam::MessageIcon::None);
        return;
    }
    if (mode == RestoreMode::WithoutAsking)
        std::fprintf(stderr, "Restored %lld unsaved lines of the run started %s from %s\n",
                     static_cast<long long>(run.lines),
                     qPrintable(StartedAt(run)), qPrintable(run.path));
    // The restored run's journal goes on as this run's, so a second crash loses nothing either;
    // its damaged tail is cut off first. Then it is read as an open reads a log.
    if (journal_->adopt(run.path, run.soundBytes, run.lines, run.endsInBreak)) {
        LogTextBuffer text;
        datalog::LogFileOpening opening(run.path, decimalSeparator_, nullptr);
        const bool read = runWithProgress(kRestoringLabel, false, [&](ProgressReport& progress) {
            opening.run(
                [&text](QByteArrayView utf8) { text.appendUtf8(utf8); },
                [&progress](qint64 done, qint64 size) { return progress.report(done, size); });
        });
        if (!read) return;
        Memo1->setBuffer(std::move(text));
        log_->setModified(true); // not saved: closing still asks
        RunGuarded(errorBox_, [&] { plotOpened(opening); });
    } else {
        // Taken by another start meanwhile: its text is restored all the same, unsaved.
        const journal::JournalText journal = journal::ReadJournal(run.path);
        journal_->replace(journal.text, 0);
        log_->replaceText(journal.text);
        log_->setModified(true);
        RunGuarded(errorBox_, [&] {
            datalog::ReplotLog(*log_, decimalSeparator_, state_.SampleCounter,
                               [this](double x, double y) { iPlot1->addPoint(0, x, y); });
        });
    }
    if (run.damaged) {
        if (mode == RestoreMode::Ask)
            dialogs_.showMessage(this, errorBox_.caption(), DamageNotice(run.lines),
                                 DialogSeam::MessageIcon::None);
        else
            std::fprintf(stderr, "%s\n", qPrintable(DamageNotice(run.lines)));
    }
}
