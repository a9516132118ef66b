// Start-up cost of the main window, up to its first paint, against an empty Qt window.
// Run with QT_QPA_PLATFORM=offscreen (or on a real X server to include the server's share).
#include "app/MainWindow.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Counts paint events anywhere in the window: the first one ends the start-up.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

template <typename MakeWindow> void showUntilPainted(benchmark::State& state, MakeWindow make) {
    for (auto _ : state) {
        FirstPaint watcher;
        qApp->installEventFilter(&watcher);
        std::unique_ptr<QWidget> window = make();
        window->show();
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&watcher);
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_EmptyWindow(benchmark::State& state) {
    showUntilPainted(state, [] {
        auto window = std::make_unique<QWidget>();
        window->resize(770, 672);
        return window;
    });
}
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond);

void BM_MainWindow(benchmark::State& state) {
    ScriptedDialogs dialogs;
    ProgramState programState;
    showUntilPainted(state, [&]() -> std::unique_ptr<QWidget> {
        programState = ProgramState{};
        return std::make_unique<TForm1>(programState, dialogs);
    });
}
BENCHMARK(BM_MainWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
