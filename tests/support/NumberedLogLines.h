#pragma once

// A log file's bytes of `count` lines whose values run 0.5, 1.5, ... 999.5 and round again;
// the line at `badAt`, if any, holds a value that is not a number.

#include <QByteArray>

inline QByteArray NumberedLogLines(int count, int badAt = -1) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += i == badAt ? QByteArray("10:00:00,x\r\n")
                            : "10:00:00," + QByteArray::number(i % 1000) + ".5\r\n";
    return lines;
}
