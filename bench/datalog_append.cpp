// AppendLogLine into the text box with 1k and with 1M lines held: an append must not
// slow down as the log grows. Compare the CPU column (other processes share this
// machine; wall time counts their turns too). Also the memory each held line costs.
#include "bench/MemoLogText.h"
#include "bench/datalog_support.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <memory>

namespace {

constexpr int kBatch = 1000;

struct ShownMemo {
    QPlainTextEdit memo;
    MemoLogText log{memo};
    ShownMemo() {
        memo.resize(760, 520);
        memo.show();
        QApplication::processEvents();
    }
    void settle() { QApplication::processEvents(); }
};

// Holds `held` lines; the lines appended by a batch are removed again (untimed), so
// the log stays at its size however many iterations run.
template <bool ProcessEvents> void AppendAt(benchmark::State& state) {
    const auto held = static_cast<int>(state.range(0));
    ShownMemo shown;
    shown.log.replaceText(MakeLogText(held));
    QApplication::processEvents();
    const int heldLength = shown.memo.document()->characterCount() - 1;

    QTime time(9, 5, 7);
    int inBatch = 0;
    for (auto _ : state) {
        datalog::AppendLogLine(shown.log, 535.0f, '.', time);
        if (ProcessEvents) QApplication::processEvents();
        if (++inBatch == kBatch) {
            state.PauseTiming();
            QTextCursor cursor(shown.memo.document());
            cursor.setPosition(heldLength);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            shown.memo.document()->setUndoRedoEnabled(false);
            cursor.removeSelectedText();
            shown.memo.document()->setUndoRedoEnabled(true);
            QApplication::processEvents();
            inBatch = 0;
            state.ResumeTiming();
        }
    }
}

void BM_AppendLogLine(benchmark::State& state) {
    AppendAt<false>(state);
}
BENCHMARK(BM_AppendLogLine)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20 * kBatch)
    ->Repetitions(3);

// With the repaint that follows each append in the program (one per timer tick).
void BM_AppendLogLineAndPaint(benchmark::State& state) {
    AppendAt<true>(state);
}
BENCHMARK(BM_AppendLogLineAndPaint)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4 * kBatch)
    ->Repetitions(3);

// Memory per held line, loaded at once or built one append at a time.
void BM_MemoryPerLine(benchmark::State& state) {
    MeasureMemoryPerLine<ShownMemo>(state);
}
BENCHMARK(BM_MemoryPerLine)
    ->Args({1'000'000, 0})
    ->Args({200'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

DATALOG_BENCHMARK_MAIN()
