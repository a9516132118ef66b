#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// The acquisition timer (the window's Timer1). Unlike QTimer it keeps the count
// running when the interval or the enabled state is set to the value it already
// has, gives no ticks at all for an interval of 0, and reports a failure to get a
// timer instead of silently never ticking.
//
// Ticks come from the event queue, one at a time: a tick that falls due while the
// thread is busy is delivered once, when it is free. They also come while a tick's
// own handler waits in a modal box, so acquisition goes on under an error message.
// The one tick dropped is one that fell due while the previous tick itself ran longer
// than the period (see deliverTick).
class AcquisitionTimer : public QObject {
    Q_OBJECT

public:
    // Starts a precise Qt timer of `intervalMs` for `owner`; returns its id, 0 when
    // no timer can be had. Tests replace it to watch or refuse the starts.
    using TimerSource = std::function<int(QObject& owner, int intervalMs)>;

    explicit AcquisitionTimer(QObject* parent = nullptr);
    AcquisitionTimer(TimerSource source, QObject* parent = nullptr);
    ~AcquisitionTimer() override;

    std::uint32_t interval() const { return interval_; }
    // A different interval restarts the count while enabled.
    void setInterval(std::uint32_t intervalMs);

    bool isEnabled() const { return enabled_; }
    // Enabling starts the count: the first tick comes one interval later. Enabling
    // again after a failure to get a timer tries once more.
    void setEnabled(bool enabled);

    // Whether ticks are coming: enabled, a non-zero interval and a timer obtained.
    bool isTicking() const { return timerId_ != 0; }

    // Held, the timer keeps its schedule but delivers no tick: for work that no reading may
    // come in the middle of (an open, a save) while the event loop runs on. Released, it
    // delivers one tick at once if any fell due meanwhile, as it does after a long handler.
    void setHeld(bool held);
    bool isHeld() const { return held_; }

    static int StartPreciseTimer(QObject& owner, int intervalMs);

signals:
    void tick();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void restart();
    void stop();
    void queueTick();
    void deliverTick();

    TimerSource source_;
    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
    int timerId_ = 0;
    bool tickQueued_ = false;
    bool held_ = false;
    bool dueWhileHeld_ = false;
    std::uint64_t expiries_ = 0; // of the running timer, as seen here
    bool skipNextExpiry_ = false;
};
