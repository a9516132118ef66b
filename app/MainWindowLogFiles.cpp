// The main window's log files: opening one in place of the log (打开文件) and saving the log
// (保存文件). Both run on a thread of their own with their progress shown, so that a log of
// millions of lines neither freezes the window nor holds it up without saying why.
#include "app/MainWindow.h"

#include "acquisition/AcquisitionTimer.h"
#include "chart/ChartWidget.h"
#include "datalog/LogFile.h"
#include "datalog/LogFileOpening.h"
#include "journal/Journal.h"
#include "journal/JournaledLog.h"
#include "logview/LogTextBuffer.h"
#include "logview/LogView.h"
#include "logview/SavedLogBytes.h"
#include "session/JournalFolder.h"

#include <stdexcept>

namespace {

const QString kOpeningLabel = QStringLiteral("正在打开文件……");
const QString kSavingLabel = QStringLiteral("正在保存文件……");

} // namespace

bool TForm1::runWithProgress(const QString& label, bool cancellable, const DialogSeam::Work& work) {
    // As when the work ran in the handler itself: no reading comes in its middle, and one tick
    // comes at its end if any fell due meanwhile.
    struct Hold {
        TForm1& form;
        explicit Hold(TForm1& f) : form(f) {
            form.busy_ = true;
            form.Timer1->setHeld(true);
        }
        ~Hold() {
            form.Timer1->setHeld(false);
            form.busy_ = false;
        }
    } hold(*this);
    return dialogs_.runWithProgress(this, errorBox_.caption(), label, cancellable, work);
}

// The file is read, the log's new text built, the values read and the journal's new text written
// on threads of their own, while the log, the chart and the sample counter stay as they were: a
// cancelled open, or a file that cannot be read, changes nothing. Once all is ready the open
// takes effect at once, in the order it always had: the log's text (counting as saved), the
// journal started over with it, then the values replotted from sample 0 up to the first that
// does not convert, whose error then goes to the error box.
void TForm1::openLog(const QString& path) {
    LogTextBuffer text;
    const std::unique_ptr<journal::JournalRewrite> journal = journal_->beginRewrite();
    datalog::LogFileOpening opening(path, decimalSeparator_, journal.get());
    const bool opened = runWithProgress(kOpeningLabel, true, [&](ProgressReport& progress) {
        opening.run([&text](QByteArrayView utf8) { text.appendUtf8(utf8); },
                    [&progress](qint64 read, qint64 size) { return progress.report(read, size); });
    });
    if (!opened) return;

    Memo1->setBuffer(std::move(text));
    journal_->startOver(*journal);
    plotOpened(opening);
}

// The opened text's values replotted from sample 0, up to the first that does not convert,
// whose error then goes to the error box; the points before it stay, and are counted.
void TForm1::plotOpened(const datalog::LogFileOpening& opening) {
    state_.SampleCounter = 0;
    ChartModel& chart = iPlot1->model();
    const PointSeries& points = chart.channel(0).points;
    for (const std::vector<float>& values : opening.values().blocks()) {
        const std::size_t before = points.size();
        try {
            chart.addPoints(0, static_cast<double>(state_.SampleCounter), values);
        } catch (...) {
            state_.SampleCounter += points.size() - before; // the points that fit stay counted
            throw;
        }
        state_.SampleCounter += values.size();
    }
    if (opening.valueError()) throw std::runtime_error(*opening.valueError());
}

// The log does not change while the bytes are made from it on the work's thread: no tick comes,
// and the operator's input waits. A save cannot be cancelled: it either replaces the file whole
// or fails and leaves it as it was. What it needs to undo a kill in its middle is kept beside the
// journal, where the next start looks.
void TForm1::saveLogTo(const QString& path) {
    runWithProgress(kSavingLabel, false, [&](ProgressReport& progress) {
        // The file's writing, after the bytes, counts as a tenth of the work.
        const auto report = [&progress](qsizetype done, qsizetype total) {
            progress.report(done * 9, total * 10);
        };
        const QByteArray bytes = SavedLogBytes(Memo1->buffer(), report);
        datalog::WriteSavedLog(bytes, path, DefaultJournalFolder());
        progress.report(1, 1);
    });
    journaledLog_->setModified(false);
}
