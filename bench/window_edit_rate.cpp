// The real window polling simulated readings (COM0) with a large log opened, and one character
// typed in the middle of that log: the readings taken in each second around the keystroke, as
// an operator would see them arrive.
// Usage: window_edit_rate [lines=10000000] [period=0.01] [seconds=8] [before]
// With "before" the edit also reaches the journal the way it did before, beside the window's own:
// 3 s after the last keystroke the log's whole text is written anew by a journal on the window's
// thread, which a second later flushes it, as the window's journal did; the baseline, in the
// same program. Run with QT_QPA_PLATFORM=offscreen, from a folder on the disk to be measured.
#include "app/MainWindow.h"
#include "bench/RealWindow.h"
#include "journal/Journal.h"
#include "logview/LogView.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSecondsBeforeTheEdit = 2;

// The way an edit reached the journal before: the whole text written anew a while after the
// last keystroke, from the first line the edits touched, and flushed at the next tick.
class WholeTextAfterEdits {
public:
    WholeTextAfterEdits(const QString& folder, LogView& view)
        : view_(view),
          journal_(
              folder, QDateTime::currentDateTime(), [&view] { return view.buffer().text(); },
              [](const QString&) {}) {
        journal_.startOver(view.buffer().text());
        delay_.setSingleShot(true);
        delay_.setInterval(3000);
        QObject::connect(&delay_, &QTimer::timeout, [this] {
            journal_.replace(view_.buffer().text(), firstLine_);
            firstLine_ = -1;
        });
        QObject::connect(&view, &LogView::textEdited, [this](qsizetype position) {
            const qsizetype line = view_.buffer().lineOf(position);
            firstLine_ = firstLine_ < 0 ? line : std::min(firstLine_, line);
            delay_.start();
        });
        tick_.setInterval(1000);
        QObject::connect(&tick_, &QTimer::timeout, [this] { journal_.tick(); });
        tick_.start();
    }

private:
    LogView& view_;
    journal::Journal journal_;
    QTimer delay_;
    QTimer tick_;
    qsizetype firstLine_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::stol(argv[1]) : 10'000'000;
    const QString period = QString::fromLatin1(argc > 2 ? argv[2] : "0.01");
    const int seconds = argc > 3 ? std::stoi(argv[3]) : 8;
    const bool before = argc > 4 && std::string(argv[4]) == "before";

    // The window's journal goes into a folder of this run's own, on the working directory's disk.
    QTemporaryDir home(QDir::current().filePath("window-edit-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    const QString logPath = home.filePath("held.csv");
    {
        QFile file(logPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(HeldLog(std::size_t(lines))) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(logPath));
            return 1;
        }
    }

    ProgramState state;
    ScriptedDialogs dialogs;
    dialogs.openAnswers.push_back(logPath);
    TForm1 form(state, dialogs);
    form.show();
    auto* memo = form.findChild<LogView*>("Memo1");
    form.SpeedButton2Click();
    QElapsedTimer opening;
    opening.start();
    while (memo->buffer().lineCount() < lines && opening.elapsed() < 300'000)
        application.processEvents(QEventLoop::AllEvents, 50);
    if (memo->buffer().lineCount() < lines) {
        std::fprintf(stderr, "the log did not open\n");
        return 1;
    }
    std::unique_ptr<WholeTextAfterEdits> wayBefore;
    if (before) wayBefore = std::make_unique<WholeTextAfterEdits>(home.filePath("before"), *memo);

    form.findChild<QLineEdit*>("Edit1")->setText("COM0");
    form.findChild<QLineEdit*>("Edit2")->setText(period);
    // An opened log counts its lines as samples: the readings are what comes beyond them.
    const unsigned long long opened = state.SampleCounter;
    form.Button2Click();

    // Readings are taken on the window's thread, so a count looked at every 5 ms there sees each
    // reading within 5 ms of it, unless the thread is held up, when no reading is taken either.
    QElapsedTimer clock;
    clock.start();
    const int totalSeconds = kSecondsBeforeTheEdit + seconds;
    std::vector<unsigned long long> countAt(std::size_t(totalSeconds) + 1, 0);
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto second = std::size_t(clock.elapsed() / 1000);
        if (second < countAt.size()) countAt[second] = state.SampleCounter;
    });
    watch.start();
    QTimer::singleShot(kSecondsBeforeTheEdit * 1000, memo, [memo] {
        memo->setCaretPosition(memo->buffer().size() / 2);
        memo->insertText(u"x");
    });
    QTimer::singleShot(totalSeconds * 1000, &application, [&application] { application.exit(0); });
    application.exec();

    std::printf("%s: %ld lines, period %s s; readings in each second, the edit at the start of "
                "second %d:",
                before ? "before (whole text written anew)" : "now (the edit's record)", lines,
                qPrintable(period), kSecondsBeforeTheEdit + 1);
    unsigned long long previous = opened;
    unsigned long long fewestAfter = ~0ull;
    for (int second = 0; second < totalSeconds; ++second) {
        // A second the watch never saw (the thread held up throughout) took no reading.
        const unsigned long long count = std::max(countAt[std::size_t(second)], previous);
        std::printf(" %llu", count - previous);
        if (second >= kSecondsBeforeTheEdit) fewestAfter = std::min(fewestAfter, count - previous);
        previous = count;
    }
    std::printf("; fewest in a second after the edit: %llu\n", fewestAfter);
    return 0;
}
