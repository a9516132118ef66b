#include "acquisition/PreciseTimer.h"

#include <QObject>

int StartPreciseTimer(QObject& owner, int intervalMs) {
    return owner.startTimer(intervalMs, Qt::PreciseTimer);
}

void StopPreciseTimer(QObject& owner, int timerId) {
    owner.killTimer(timerId);
}
