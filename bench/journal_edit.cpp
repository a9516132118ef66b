// What an operator's edit and the journal's flushes cost the window's thread, the way before
// beside the way now, in one run:
//
//   BM_EditOnWindowThread/lines/way  one character typed into the log view holding `lines` lines,
//                                    with its journal: way 0, before: the whole text taken and
//                                    written anew (Journal::replace, as the window did 3 s after
//                                    the last keystroke); way 1, now: the edit's own record
//                                    (Journal::edit, as the window does at each keystroke)
//   BM_FlushOnWindowThread/way       one reading, then the journal's once-a-second tick, timed on
//                                    the calling thread: way 0, before: the tick flushes the disk
//                                    itself; way 1, now: the flusher's thread does; way 2, a tick
//                                    with nothing to flush, for what a tick costs beside a flush
//                                    (it checks that the file is still in place)
//
// Run with QT_QPA_PLATFORM=offscreen. The journal is written into a folder beside the working
// directory (so on its disk, not a tmpfs): run it from a build folder on the disk to measure.
#include "bench/RealWindow.h"
#include "bench/datalog_support.h"
#include "journal/Journal.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace {

const QDateTime kRunStart(QDate(2026, 12, 13), QTime(10, 15, 2));

struct EditedLog {
    explicit EditedLog(std::int64_t lines, bool recordEdits)
        : journal(
              dir.filePath("journal"), kRunStart, [this] { return log.wholeText(); },
              [](const QString&) {}) {
        log.replaceUtf8Text(HeldLog(static_cast<std::size_t>(lines)));
        if (recordEdits) {
            journal.flushOnOwnThread([this] {
                return [text = LogTextBuffer(view.buffer())](const journal::Journal::TextPieces& put) {
                    text.forEachLineUtf8([&](QByteArrayView line) {
                        put(line);
                        put("\n");
                        return true;
                    });
                };
            });
            QObject::connect(&view, &LogView::textEdited,
                             [this](qsizetype position, const QString& removed, const QString& inserted) {
                                 const LogTextBuffer& text = view.buffer();
                                 journal.edit(position, removed, inserted, text.lineOf(position),
                                              text.size(), text.endsWithLineBreak());
                             });
        }
        journal.startOver(log.wholeText());
        // Typed in the middle of the log: an edit of old lines, not of its tail.
        view.setCaretPosition(view.buffer().size() / 2);
    }

    QTemporaryDir dir{QDir::current().filePath("journal-edit-XXXXXX")};
    LogView view;
    LogViewText log{view};
    journal::Journal journal;
};

void BM_EditOnWindowThread(benchmark::State& state) {
    const std::int64_t lines = state.range(0);
    const bool now = state.range(1) == 1;
    EditedLog edited(lines, now);
    for (auto _ : state) {
        edited.view.insertText(u"x");
        if (!now) {
            const qsizetype line = edited.view.buffer().lineOf(edited.view.caretPosition());
            edited.journal.replace(edited.log.wholeText(), line);
        }
    }
    state.SetLabel(now ? "now: the edit's record" : "before: the whole text written anew");
    state.counters["journal_MB"] = static_cast<double>(QFileInfo(edited.journal.path()).size()) / 1e6;
}
BENCHMARK(BM_EditOnWindowThread)
    ->ArgsProduct({{1'000'000, 10'000'000, 30'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_EditOnWindowThread)
    ->Name("BM_EditOnWindowThread/many")
    ->ArgsProduct({{30'000'000}, {1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(2000);

void BM_FlushOnWindowThread(benchmark::State& state) {
    const bool now = state.range(0) >= 1;
    const bool nothingToFlush = state.range(0) == 2;
    QTemporaryDir dir{QDir::current().filePath("journal-flush-XXXXXX")};
    QString log;
    journal::Journal journal(
        dir.filePath("journal"), kRunStart, [&log] { return log; }, [](const QString&) {});
    if (now)
        journal.flushOnOwnThread([&log] {
            return [text = log.toUtf8()](const journal::Journal::TextPieces& put) { put(text); };
        });
    std::uint64_t sample = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (nothingToFlush && sample > 0) {
            state.ResumeTiming();
            journal.tick();
            continue;
        }
        const QString line = QStringLiteral("10:15:02,%1.0\n").arg(++sample);
        log += line;
        journal.appendReading({sample, 0, 0, float(sample), std::nullopt}, line);
        // A second between ticks, as the window has, so the flusher's thread is idle at a tick
        // as it is in the window; shortened, as the disk does not care.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        journal.tick();
    }
    state.SetLabel(nothingToFlush ? "a tick with nothing to flush"
                   : now          ? "now: flushed on the journal's thread"
                                  : "before: flushed in the tick");
}
BENCHMARK(BM_FlushOnWindowThread)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

} // namespace

DATALOG_BENCHMARK_MAIN()
