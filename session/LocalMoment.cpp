#include "session/LocalMoment.h"

#include <QDateTime>

Moment LocalMoment() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toMSecsSinceEpoch(), now.offsetFromUtc()};
}

QTime TimeOfDay(const Moment& moment) {
    constexpr std::int64_t kMsPerDay = 86'400'000;
    std::int64_t ms =
        (moment.msSinceEpoch + std::int64_t{moment.utcOffsetSeconds} * 1000) % kMsPerDay;
    if (ms < 0) ms += kMsPerDay; // before 1970
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}
