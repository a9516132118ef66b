// The main window's journal of the log: created with the window, fed by every change to the
// log, and, at start, the restore of a run that did not end cleanly.
#include "app/MainWindow.h"

#include "app/HandlerGuard.h"
#include "chart/ChartWidget.h"
#include "datalog/LogFileOpening.h"
#include "datalog/Replot.h"
#include "datalog/Utf8Text.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/JournalRecovery.h"
#include "journal/JournalState.h"
#include "journal/JournaledLog.h"
#include "logview/LogTextBuffer.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "session/JournalFolder.h"
#include "session/JournaledReading.h"
#include "session/UnfinishedRunRestore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace {

constexpr int kFlushIntervalMs = 1000;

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

// A restored text's values as a replot reads them (ReplotValueOf, up to the first that does not
// convert), and the second values its readings recorded, each at the sample of its line's value.
class RestoredValues {
public:
    explicit RestoredValues(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

    // Told of each reading before the piece that holds its line.
    void reading(qint64 line, const journal::RecordedReading& reading) {
        if (reading.value2) seconds_.push_back({line, *reading.value2});
    }
    void piece(QByteArrayView utf8) {
        const char* from = utf8.data();
        const char* const end = from + utf8.size();
        while (from < end && !error_) {
            const auto* lineBreak =
                static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
            const char* lineEnd = lineBreak ? lineBreak : end;
            readLine(QByteArrayView(from, lineEnd - from));
            if (!lineBreak) return;
            ++line_;
            from = lineBreak + 1;
        }
    }

    const datalog::ReplotValues& values() const { return values_; }
    const std::vector<std::pair<std::size_t, float>>& secondValues() const { return plotted_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    void readLine(QByteArrayView bytes) {
        std::string decoded;
        std::string_view line(bytes.data(), std::size_t(bytes.size()));
        if (!datalog::IsAscii(bytes)) {
            decoded = datalog::DecodedUtf8(bytes).toStdString();
            line = decoded;
        }
        std::optional<float> value;
        try {
            value = datalog::ReplotValueOf(line, decimalSeparator_);
        } catch (const std::runtime_error& failure) {
            error_ = failure.what();
            return;
        }
        while (!seconds_.empty() && seconds_.front().first < line_)
            seconds_.pop_front();
        if (!seconds_.empty() && seconds_.front().first == line_) {
            if (value) plotted_.push_back({values_.size(), seconds_.front().second});
            seconds_.pop_front();
        }
        if (value) values_.append(*value);
    }

    char decimalSeparator_;
    qint64 line_ = 0;
    datalog::ReplotValues values_;
    std::optional<std::string> error_;
    std::deque<std::pair<qint64, float>> seconds_;
    std::vector<std::pair<std::size_t, float>> plotted_;
};

// The text as UTF-8 pieces of about a mebibyte, '\n' breaks.
void WriteUtf8Pieces(const LogTextBuffer& text, const journal::Journal::TextPieces& put) {
    constexpr qsizetype kPieceBytes = qsizetype{1} << 20;
    QByteArray piece;
    qsizetype linesLeft = text.lineCount();
    text.forEachLineUtf8([&](QByteArrayView line) {
        piece += line;
        if (--linesLeft > 0) piece += '\n';
        if (piece.size() >= kPieceBytes) {
            put(piece);
            piece.resize(0);
        }
        return true;
    });
    if (!piece.isEmpty()) put(piece);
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
        },
        JournaledSensorKind(buildSensorKind_));
    journaledLog_ = std::make_unique<journal::JournaledLog>(*log_, *journal_);
    // The disk is flushed on the journal's own thread, and a journal grown by edits is written
    // anew there from a copy of the text, which shares the text's pieces instead of copying them.
    journal_->flushOnOwnThread([this] {
        return [text = LogTextBuffer(Memo1->buffer())](const journal::Journal::TextPieces& put) {
            WriteUtf8Pieces(text, put);
        };
    });

    journalTimer_ = new QTimer(this);
    journalTimer_->setInterval(kFlushIntervalMs);
    connect(journalTimer_, &QTimer::timeout, this, [this] { journal_->tick(); });
    journalTimer_->start();

    connect(Memo1, &LogView::textEdited, this, &TForm1::journalEdit);
}

// Each edit reaches the journal as it is made, as a record of what changed.
void TForm1::journalEdit(qsizetype position, const QString& removed, const QString& inserted) {
    const LogTextBuffer& text = Memo1->buffer();
    journal_->edit(position, removed, inserted, text.lineOf(position), text.size(),
                   text.endsWithLineBreak());
}

// Inside the error guard: no journal, however large or damaged, stops a start.
void TForm1::restoreUnfinishedRun(RestoreMode mode) {
    RunGuarded(errorBox_, [&] {
        // The run is locked before anything is asked, so that two windows never both restore
        // it; one another start holds meanwhile is left to it.
        const std::vector<journal::UnfinishedRun> runs =
            journal::FindUnfinishedRuns(DefaultJournalFolder());
        for (const journal::UnfinishedRun& run : runs) {
            std::unique_ptr<journal::JournalFile> held = journal::JournalFile::Open(run.path);
            if (!held) continue;
            restoreRun(run, std::move(held), runs.size() - 1, mode);
            return;
        }
    });
}

void TForm1::restoreRun(const journal::UnfinishedRun& run,
                        std::unique_ptr<journal::JournalFile> held, std::size_t othersLeft,
                        RestoreMode mode) {
    if (mode == RestoreMode::Ask &&
        dialogs_.askYesNo(this, errorBox_.caption(),
                          RestoreQuestion(run, othersLeft, DefaultJournalFolder())) !=
            DialogSeam::Answer::Yes) {
        held.reset();
        dialogs_.showMessage(this, errorBox_.caption(), KeptNotice(run.path),
                             DialogSeam::MessageIcon::None);
        return;
    }
    if (mode == RestoreMode::WithoutAsking)
        std::fprintf(stderr, "Restored %lld unsaved lines of the run started %s from %s\n",
                     static_cast<long long>(run.lines), qPrintable(StartedAt(run)),
                     qPrintable(run.path));
    // A journal of records goes on as this run's, so a second crash loses nothing either; its
    // damaged tail is cut off first. One of plain text is cut back to its sound lines as its
    // own program did, read, and written into this run's journal before it goes.
    const bool adopted = run.records && journal_->adopt(std::move(held), run);
    if (!adopted && held && run.soundBytes < QFileInfo(run.path).size())
        held->truncate(run.soundBytes);
    LogTextBuffer text;
    RestoredValues values(decimalSeparator_);
    bool edited = false; // the values are then read from the text as the edits left it
    const bool read = runWithProgress(kRestoringLabel, false, [&](ProgressReport& progress) {
        qint64 done = 0;
        progress.report(0, run.soundBytes);
        journal::ReadRunText(
            run, journal::RestorePart::Whole,
            [&](QByteArrayView utf8) {
                text.appendUtf8(utf8);
                if (!edited) values.piece(utf8);
                done += utf8.size();
                progress.report(std::min(done, run.soundBytes), run.soundBytes);
            },
            [&](qint64 line, const journal::RecordedReading& reading) {
                values.reading(line, reading);
            },
            [&](qint64 position, qint64 removed, QByteArrayView inserted) {
                // Readings before an edit lose their lines' numbers, as after an edit of old.
                values = RestoredValues(decimalSeparator_);
                edited = true;
                const qsizetype at = qsizetype(std::min<qint64>(position, text.size()));
                text.remove(at, qsizetype(std::min<qint64>(removed, text.size() - at)));
                text.insert(at, QString::fromUtf8(inserted));
            });
        if (edited) WriteUtf8Pieces(text, [&](QByteArrayView utf8) { values.piece(utf8); });
    });
    if (!read) return;
    Memo1->setBuffer(std::move(text));
    log_->setModified(true); // not saved: closing still asks
    if (!adopted && journal_->restoredAs(log_->wholeText())) {
        // Taken by this run's journal, on the disk, before the old one goes.
        held.reset();
        journal::JournalFiles().remove(run.path);
        journal::JournalFiles().remove(journal::StatePathOf(run.path));
    }
    RunGuarded(errorBox_,
               [&] { plotRestored(values.values(), values.secondValues(), values.error()); });
    if (run.damaged) {
        if (mode == RestoreMode::Ask)
            dialogs_.showMessage(this, errorBox_.caption(), DamageNotice(run.lines),
                                 DialogSeam::MessageIcon::None);
        else
            std::fprintf(stderr, "%s\n", qPrintable(DamageNotice(run.lines)));
    }
}

// As an open plots its values from sample 0, up to the first that does not convert, whose error
// then goes to the error box; the second values on channel 1 at their readings' samples.
void TForm1::plotRestored(const datalog::ReplotValues& values,
                          const std::vector<std::pair<std::size_t, float>>& secondValues,
                          const std::optional<std::string>& error) {
    state_.SampleCounter = 0;
    ChartModel& chart = iPlot1->model();
    const PointSeries& points = chart.channel(0).points;
    for (const std::vector<float>& block : values.blocks()) {
        const std::size_t before = points.size();
        try {
            chart.addPoints(0, static_cast<double>(state_.SampleCounter), block);
        } catch (...) {
            state_.SampleCounter += points.size() - before; // the points that fit stay counted
            throw;
        }
        state_.SampleCounter += block.size();
    }
    for (const auto& [sample, value] : secondValues)
        iPlot1->addPoint(1, static_cast<double>(sample), value);
    if (error) throw std::runtime_error(*error);
}
