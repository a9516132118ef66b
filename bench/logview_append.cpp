// AppendLogLine into the log view with 1k, 1M and 30M lines held: an append must not
// slow down as the log grows. Also the memory each held line costs, at 1M, 10M and 30M.
#include "bench/logview_support.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"

#include <memory>

namespace {

constexpr int kBatch = 1000;

struct ShownView {
    LogView view;
    LogViewText log{view};
    ShownView() {
        view.resize(760, 520);
        view.show();
        QApplication::processEvents();
    }
    void settle() { view.viewport()->repaint(); }
};

// Holds `held` lines; the lines a batch appends are removed again (untimed), so the
// log stays at its size however many iterations run. The caret is at the end: the
// view follows the tail, as it does while readings come in.
template <bool Paint> void AppendAt(benchmark::State& state) {
    const auto held = static_cast<int>(state.range(0));
    const QString heldText = MakeLogText(held);
    ShownView shown;
    shown.log.replaceText(heldText);
    const qsizetype heldLength = shown.view.buffer().size();
    const QTime time(9, 5, 7);
    const auto removeAppended = [&] {
        shown.view.setCaretPosition(heldLength);
        shown.view.setCaretPosition(shown.view.buffer().size(), true);
        shown.view.insertText(u"");
        QApplication::processEvents();
    };
    // The first append after an open outgrows the buffer, which was sized to the text,
    // and copies it once (BM_FirstAppendAfterOpen); the figure here is the steady state.
    for (int i = 0; i < kBatch; ++i)
        datalog::AppendLogLine(shown.log, 535.0f, '.', time);
    removeAppended();

    int inBatch = 0;
    for (auto _ : state) {
        datalog::AppendLogLine(shown.log, 535.0f, '.', time);
        if (Paint) shown.view.viewport()->repaint();
        if (++inBatch == kBatch) {
            state.PauseTiming();
            removeAppended();
            inBatch = 0;
            state.ResumeTiming();
        }
    }
}

// The one copy of the whole text that an opened log's first append costs.
void BM_FirstAppendAfterOpen(benchmark::State& state) {
    const QString heldText = MakeLogText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownView>();
        shown->log.replaceText(heldText);
        state.ResumeTiming();
        datalog::AppendLogLine(shown->log, 535.0f, '.', QTime(9, 5, 7));
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstAppendAfterOpen)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(3);

void BM_AppendLogLine(benchmark::State& state) {
    AppendAt<false>(state);
}
BENCHMARK(BM_AppendLogLine)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Arg(30'000'000)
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
    ->Arg(30'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4 * kBatch)
    ->Repetitions(3);

// One very long line on screen (a paste, or a file without line breaks) with the caret in
// its middle, as after a click: the first paint after it came, then a caret blink (the
// caret's rectangle is found again), then an append and its paint.
void BM_LongLineOnScreen(benchmark::State& state) {
    const auto length = static_cast<qsizetype>(state.range(0));
    QString text = MakeLogText(10);
    for (qsizetype i = 0; i < length; ++i)
        text += i % 7 == 6 ? QChar(u' ') : QChar(char16_t(u'a' + i % 26));
    text += "\n";
    StepClock clock;
    for (auto _ : state) {
        ShownView shown;
        shown.view.setFocus();
        clock.start();
        shown.log.replaceText(text);
        shown.view.setCaretPosition(shown.view.buffer().lineStart(10) + length / 2);
        shown.view.viewport()->repaint();
        clock.lap("first_paint_ms");
        benchmark::DoNotOptimize(
            static_cast<QWidget&>(shown.view).inputMethodQuery(Qt::ImCursorRectangle));
        clock.lap("caret_rect_ms");
        datalog::AppendLogLine(shown.log, 535.0f, '.', QTime(9, 5, 7));
        shown.view.viewport()->repaint();
        clock.lap("append_and_paint_ms");
    }
    clock.report(state);
}
BENCHMARK(BM_LongLineOnScreen)
    ->Arg(30'000)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// Memory per held line, loaded at once or built one append at a time.
void BM_MemoryPerLine(benchmark::State& state) {
    MeasureMemoryPerLine<ShownView>(state);
}
BENCHMARK(BM_MemoryPerLine)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Args({10'000'000, 0})
    ->Args({10'000'000, 1})
    ->Args({30'000'000, 0})
    ->Args({30'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same, loaded from the UTF-8 bytes of a log file (LogViewText::replaceUtf8Text).
void BM_MemoryPerLineUtf8(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const QByteArray utf8 = MakeLogText(lines).toUtf8();
        const double residentBefore = ResidentMegabytes();
        const double heapBefore = HeapBytesInUse();
        auto shown = std::make_unique<ShownView>();
        shown->log.replaceUtf8Text(utf8);
        shown->settle();
        state.counters["heap_bytes_per_line"] = (HeapBytesInUse() - heapBefore) / lines;
        state.counters["rss_bytes_per_line"] =
            (ResidentMegabytes() - residentBefore) * 1024 * 1024 / lines;
    }
}
BENCHMARK(BM_MemoryPerLineUtf8)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Arg(30'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

DATALOG_BENCHMARK_MAIN()
