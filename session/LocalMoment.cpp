#include "session/LocalMoment.h"

#include "session/KeptUtcOffset.h"

#include <QDateTime>

// The clock read once, and its offset for that very millisecond. Each local-time conversion of
// Qt's asks the C library to look at the system's time zone again, a file system call, so the
// offset is kept for a second at a time (per thread: the window and a run with no window each
// read the clock on one thread, tests on others).
Moment LocalMoment() {
    thread_local KeptUtcOffset offset(
        [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc(); });
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return {ms, offset.at(ms)};
}

QTime TimeOfDay(const Moment& moment) {
    constexpr std::int64_t kMsPerDay = 86'400'000;
    std::int64_t ms =
        (moment.msSinceEpoch + std::int64_t{moment.utcOffsetSeconds} * 1000) % kMsPerDay;
    if (ms < 0) ms += kMsPerDay; // before 1970
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}
