// Opening and replotting a 1M-line log, step by step, against gnuplot plotting the
// same file to a PNG in the same run.
//
//   read        ReadLogFile: the file's bytes to the log's text
//   decode      the replot's walk over the text box's lines: split at the comma, TextToFloat
//   decode_text the same on the plain text, without the text box (what a view of our own costs)
//   text_widget replaceText into the text box (a QPlainTextEdit, shown offscreen)
//   replot      the addPoint calls, into a plain vector (the chart is measured by its owner)
//   paint       the first paint of the text box after the text was replaced
//   open_total  all of it as the window does it, up to that first paint
#include "LogFile.h"
#include "MemoLogText.h"
#include "NumberText.h"
#include "Replot.h"
#include "datalog_support.h"

#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLines = 1'000'000;

struct LogFileOnDisk {
    QTemporaryDir dir;
    QString path = dir.filePath("log.csv");
    LogFileOnDisk() { datalog::SaveLogFile(MakeLogText(kLines), path); }
};

const QString& LogPath() {
    static LogFileOnDisk file;
    return file.path;
}

// The memo as the window has it: on a page the operator looks at.
struct ShownMemo {
    QPlainTextEdit memo;
    MemoLogText log{memo};
    ShownMemo() {
        memo.resize(760, 520);
        memo.show();
        QApplication::processEvents();
    }
};

void FirstPaint(QPlainTextEdit& memo) {
    QImage image(memo.size(), QImage::Format_ARGB32_Premultiplied);
    memo.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_Read(benchmark::State& state) {
    const QString& path = LogPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(datalog::ReadLogFile(path));
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextWidget(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LogPath());
    for (auto _ : state) {
        state.PauseTiming();
        ShownMemo shown;
        state.ResumeTiming();
        shown.log.replaceText(text);
        state.PauseTiming();
        const double rss = ResidentMegabytes();
        state.counters["rss_MB"] = rss;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextWidget)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_Paint(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LogPath());
    ShownMemo shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.log.replaceText(text);
        state.ResumeTiming();
        FirstPaint(shown.memo);
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_Decode(benchmark::State& state) {
    ShownMemo shown;
    shown.log.replaceText(datalog::ReadLogFile(LogPath()));
    double sum = 0;
    const auto sink = [&sum](double, double y) { sum += y; };
    for (auto _ : state) {
        std::uint64_t counter = 0;
        datalog::ReplotLog(shown.log, '.', counter, sink);
        benchmark::DoNotOptimize(counter);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeText(benchmark::State& state) {
    const QString text = datalog::ReadLogFile(LogPath());
    std::string value;
    for (auto _ : state) {
        double sum = 0;
        for (const QStringView line : QStringView(text).tokenize(u"\r\n", Qt::SkipEmptyParts)) {
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0) continue;
            value.clear();
            for (const QChar c : line.sliced(comma + 1))
                value += static_cast<char>(c.unicode());
            sum += datalog::ToSingle(datalog::TextToFloat(value, '.'));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Replot(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::pair<double, double>> chart;
        const std::function<void(double, double)> addPoint = [&chart](double x, double y) {
            chart.emplace_back(x, y);
        };
        for (int i = 0; i < kLines; ++i)
            addPoint(i, 500.0 + i % 1000 * 0.1);
        benchmark::DoNotOptimize(chart.data());
    }
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTotal(benchmark::State& state) {
    const QString& path = LogPath();
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownMemo>();
        std::vector<std::pair<double, double>> chart;
        std::uint64_t sampleCounter = 0;
        const double rssBefore = ResidentMegabytes();
        state.ResumeTiming();

        datalog::OpenLogFile(shown->log, path, '.', sampleCounter,
                             [&chart](double x, double y) { chart.emplace_back(x, y); });
        FirstPaint(shown->memo);

        state.PauseTiming();
        state.counters["points"] = static_cast<double>(chart.size());
        state.counters["rss_added_MB"] = ResidentMegabytes() - rssBefore;
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTotal)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseRealTime();

// gnuplot is another process: its wall time is the figure to compare with.
void BM_Gnuplot(benchmark::State& state) {
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    if (gnuplot.isEmpty()) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    const QString& path = LogPath();
    QTemporaryDir out;
    const QString script = QStringLiteral("set terminal png\n"
                                          "set output '%1'\n"
                                          "set datafile separator \",\"\n"
                                          "plot '%2' using 0:2 with lines\n")
                               .arg(out.filePath("plot.png"), path);
    for (auto _ : state) {
        QProcess process;
        process.start(gnuplot, {});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        if (process.exitCode() != 0 || !QFile::exists(out.filePath("plot.png")))
            state.SkipWithError(process.readAllStandardError().constData());
    }
}
BENCHMARK(BM_Gnuplot)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->UseRealTime();

} // namespace

DATALOG_BENCHMARK_MAIN()
