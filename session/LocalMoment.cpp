#include "session/LocalMoment.h"

#include <QDateTime>

// The clock read once, and its offset for that very millisecond. Each local-time conversion of
// Qt's asks the C library to look at the system's time zone again, a file system call, and a
// reading taken each millisecond made three of them: the time read as local time, then turned
// back into milliseconds, then its offset.
Moment LocalMoment() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return {ms, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()};
}

QTime TimeOfDay(const Moment& moment) {
    constexpr std::int64_t kMsPerDay = 86'400'000;
    std::int64_t ms =
        (moment.msSinceEpoch + std::int64_t{moment.utcOffsetSeconds} * 1000) % kMsPerDay;
    if (ms < 0) ms += kMsPerDay; // before 1970
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}
