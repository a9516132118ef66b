#include "AcquisitionTimer.h"

#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <stdexcept>

AcquisitionTimer::AcquisitionTimer(QObject* parent) : AcquisitionTimer(StartPreciseTimer, parent) {}

AcquisitionTimer::AcquisitionTimer(TimerSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

AcquisitionTimer::~AcquisitionTimer() {
    stop();
}

int AcquisitionTimer::StartPreciseTimer(QObject& owner, int intervalMs) {
    // Precise: the polling period is the operator's sampling rate; a coarse timer
    // may drift by 5 %.
    return owner.startTimer(intervalMs, Qt::PreciseTimer);
}

void AcquisitionTimer::setInterval(std::uint32_t intervalMs) {
    if (intervalMs == interval_) return;
    interval_ = intervalMs;
    if (enabled_) restart();
}

void AcquisitionTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_)
        restart();
    else
        stop();
}

void AcquisitionTimer::restart() {
    stop();
    if (interval_ == 0) return;
    // Qt takes a signed count; longer intervals (over 24 days) run at the longest
    // one it can, as the system timers of other platforms do.
    const int intervalMs =
        static_cast<int>(std::min<std::uint32_t>(interval_, std::numeric_limits<int>::max()));
    timerId_ = source_(*this, intervalMs);
    // The new state stays as set: like a timer whose start failed, it counts as
    // enabled but does not tick until a later change gets it a timer.
    if (timerId_ == 0) throw std::runtime_error("Not enough timers available");
}

void AcquisitionTimer::stop() {
    if (timerId_ != 0) killTimer(timerId_);
    timerId_ = 0;
}

void AcquisitionTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_)
        emit tick();
    else
        QObject::timerEvent(event);
}
