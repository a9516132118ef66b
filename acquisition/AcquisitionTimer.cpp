#include "acquisition/AcquisitionTimer.h"

#include "acquisition/PreciseTimer.h"

#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

AcquisitionTimer::AcquisitionTimer(QObject* parent) : AcquisitionTimer(StartPreciseTimer, parent) {}

AcquisitionTimer::AcquisitionTimer(TimerSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

AcquisitionTimer::~AcquisitionTimer() {
    stop();
}

int AcquisitionTimer::StartPreciseTimer(QObject& owner, int intervalMs) {
    // Precise: the period is the operator's sampling rate, which a coarse timer
    // would let drift by up to 5 %.
    return ::StartPreciseTimer(owner, intervalMs);
}

void AcquisitionTimer::setInterval(std::uint32_t intervalMs) {
    if (intervalMs == interval_) return;
    interval_ = intervalMs;
    if (enabled_) restart();
}

void AcquisitionTimer::setEnabled(bool enabled) {
    const bool timerMissing = enabled_ && interval_ != 0 && timerId_ == 0;
    if (enabled == enabled_ && !(enabled && timerMissing)) return;
    enabled_ = enabled;
    if (enabled_)
        restart();
    else
        stop();
}

void AcquisitionTimer::setHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    if (held_ || !dueWhileHeld_) return;
    dueWhileHeld_ = false;
    queueTick();
}

void AcquisitionTimer::restart() {
    stop();
    if (interval_ == 0) return;
    // Qt takes a signed count; longer intervals (over 24 days) run at the longest
    // one it can, as the system timers of other platforms do.
    const int intervalMs =
        static_cast<int>(std::min<std::uint32_t>(interval_, std::numeric_limits<int>::max()));
    timerId_ = source_(*this, intervalMs);
    // The new state stays as set: the timer counts as enabled but does not tick
    // until a later change, or enabling it again, gets it a timer.
    if (timerId_ == 0) throw std::runtime_error("Not enough timers available");
}

void AcquisitionTimer::stop() {
    if (timerId_ != 0) StopPreciseTimer(*this, timerId_);
    timerId_ = 0;
    // A tick already queued is dropped too: once stopped (before the port button's
    // failure message, say) no tick may run.
    tickQueued_ = false;
    dueWhileHeld_ = false;
    skipNextExpiry_ = false;
}

void AcquisitionTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_) {
        QObject::timerEvent(event);
        return;
    }
    ++expiries_;
    if (skipNextExpiry_) {
        skipNextExpiry_ = false;
        return;
    }
    if (held_) {
        dueWhileHeld_ = true;
        return;
    }
    queueTick();
}

void AcquisitionTimer::queueTick() {
    // Not emitted from the timer's event: Qt does not fire a timer again while its own timer
    // event is being handled, so a modal box opened by a tick would stop the ticks.
    if (tickQueued_) return; // one waiting tick at most: missed ticks do not pile up
    tickQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { deliverTick(); }, Qt::QueuedConnection);
}

void AcquisitionTimer::deliverTick() {
    if (!tickQueued_) return;
    tickQueued_ = false;
    // Queued before the hold began: it waits with the others.
    if (held_) {
        dueWhileHeld_ = true;
        return;
    }
    const int timerId = timerId_;
    const std::uint64_t expiriesBefore = expiries_;
    const auto began = std::chrono::steady_clock::now();
    emit tick();
    // A tick that ran longer than the period (its 25 ms retry pause, at a shorter period)
    // leaves an expiry behind that fell due while it ran. Delivered now, that tick would read
    // the port at once, before the request just sent could be answered, and a serial line
    // would settle into one reading in four ticks. It is skipped: the next tick comes on the
    // schedule, a whole period or less later. An expiry seen during the tick (under a modal
    // box) was delivered there and leaves nothing behind.
    const bool ranLonger =
        std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(interval_);
    skipNextExpiry_ =
        ranLonger && timerId_ == timerId && timerId_ != 0 && expiries_ == expiriesBefore;
}
