#pragma once

#include "bench/datalog_support.h"

#include <QByteArray>
#include <QFile>

// What the log view's benchmarks add to the data log's: the peak resident size of the
// process, which can be started afresh before the step that it is to measure.

// Forgets the peak so far: the next PeakResidentMegabytes() counts from the present size.
inline void ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

inline double PeakResidentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}
