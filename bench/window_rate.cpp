// The real window polling simulated readings (COM0) at a given period, as an operator starts it:
// readings per second taken in, CPU per reading, how often the window painted, and whether the
// log holds the simulator's sequence in order with none missing.
// Usage: window_rate [seconds=30] [period=0.001] [whole]
// With "whole" the chart paints the way it did before its kept frame: every change marks the
// whole widget, toolbar included, and each paint draws the whole chart (PaintChart), over the
// page beneath it; the baseline for the figures, in the same program.
// Run under a real X server (xvfb-run) to count the server's share too, or with
// QT_QPA_PLATFORM=offscreen.
#include "app/MainWindow.h"
#include "chart/ChartRenderer.h"
#include "chart/ChartWidget.h"
#include "logview/LogView.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The simulated values in their order, as the log writes them: 20.1, 28.1, 22.1, ...
bool LogHoldsTheSequence(const QString& log, std::uint64_t readings) {
    std::uint32_t state = 0;
    const auto draw = [&] {
        state = state * 134775813u + 1u;
        return static_cast<int>((std::uint64_t{state} * 10u) >> 32);
    };
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    if (static_cast<std::uint64_t>(lines.size()) != readings) return false;
    for (const QString& line : lines) {
        const QString value = QStringLiteral(",%1.1").arg(20 + draw());
        draw();
        if (!line.endsWith(value)) return false;
    }
    return true;
}

// Paints the chart the way before: the whole chart at every paint.
class WholeRepaint : public QObject {
public:
    explicit WholeRepaint(ChartWidget& chart) : chart_(chart) {
        chart.setAttribute(Qt::WA_OpaquePaintEvent, false);
        chart.model().setChangeListener([&chart] { chart.update(); });
        chart.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        QPainter painter(&chart_);
        PaintChart(painter, chart_.model(), chart_.chartLayout());
        return true;
    }

private:
    ChartWidget& chart_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 30;
    const QString period = QString::fromLatin1(argc > 2 ? argv[2] : "0.001");

    ProgramState state;
    ScriptedDialogs dialogs;
    TForm1 form(state, dialogs);
    form.show();
    PaintCounter counter; // the chart's paints: the window's frames while readings come
    auto* chart = form.findChild<ChartWidget*>("iPlot1");
    const bool whole = argc > 3 && std::string(argv[3]) == "whole";
    std::unique_ptr<WholeRepaint> wholeRepaint;
    if (whole) wholeRepaint = std::make_unique<WholeRepaint>(*chart);
    chart->installEventFilter(&counter); // after: the last filter installed sees events first
    form.findChild<QLineEdit*>("Edit1")->setText("COM0");
    form.findChild<QLineEdit*>("Edit2")->setText(period);

    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    form.Button2Click();
    // exit(), not quit(): quit() would close the window, whose unsaved log would make it ask.
    QTimer::singleShot(seconds * 1000, &application, [&application] { application.exit(0); });
    application.exec();
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const auto readings = state.SampleCounter;

    const bool inOrder =
        LogHoldsTheSequence(form.findChild<LogView*>("Memo1")->buffer().text(), readings);
    std::printf("%s: period %s s, %.1f s: %llu readings (%.1f per second), %.1f chart paints per "
                "second, CPU %.1f %% of a core, %.1f us per reading; the log holds the sequence "
                "in order, none missing: %s\n",
                whole ? "whole repaint (before)" : "kept frame", qPrintable(period), elapsed,
                static_cast<unsigned long long>(readings), static_cast<double>(readings) / elapsed,
                counter.paints / elapsed, 100.0 * cpu / elapsed,
                readings ? 1e6 * cpu / static_cast<double>(readings) : 0.0, inOrder ? "yes" : "no");
    return inOrder ? 0 : 1;
}
