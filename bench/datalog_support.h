#pragma once

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include <malloc.h>
#include <unistd.h>

// What the data log benchmarks share: log text like the program writes, the
// resident memory, and a main that creates the application object first.

// `lines` log lines one second apart, values 500.0 to 599.9 in a fixed order.
inline QString MakeLogText(int lines) {
    QString text;
    text.reserve(qsizetype{lines} * 16);
    std::uint32_t state = 0;
    for (int i = 0; i < lines; ++i) {
        state = state * 134775813u + 1u;
        const int tenths = 5000 + static_cast<int>((std::uint64_t{state} * 1000u) >> 32);
        const int second = (9 * 3600 + 5 * 60 + 7 + i) % 86400;
        text += QString::asprintf("%.2d:%.2d:%.2d,%d.%d\r\n", second / 3600, second / 60 % 60,
                                  second % 60, tenths / 10, tenths % 10);
    }
    return text;
}

inline double ResidentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Bytes the program holds from the heap: unlike the resident size, it also shrinks
// and grows again when freed memory is reused.
inline double HeapBytesInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

#define DATALOG_BENCHMARK_MAIN()                                                                   \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
