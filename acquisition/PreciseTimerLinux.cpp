#include "acquisition/PreciseTimer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QVariant>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Ids apart from Qt's own timers', which the same owner may have too.
constexpr int kFirstId = 1 << 24;
const char* const kIdProperty = "preciseTimerId";

// The kernel's timer behind one id: its schedule is absolute, and each wake says how many
// expiries passed.
class KernelTimer final : public QSocketNotifier {
public:
    KernelTimer(int fd, int id, QObject& owner)
        : QSocketNotifier(fd, QSocketNotifier::Read, &owner), fd_(fd), id_(id), owner_(owner) {
        setProperty(kIdProperty, id);
        connect(this, &QSocketNotifier::activated, this, &KernelTimer::expired);
    }
    ~KernelTimer() override {
        setEnabled(false);
        ::close(fd_);
    }

private:
    void expired() {
        std::uint64_t expiries = 0;
        if (::read(fd_, &expiries, sizeof expiries) != sizeof expiries || expiries == 0) return;
        QTimerEvent event(id_);
        QCoreApplication::sendEvent(&owner_, &event);
    }

    int fd_;
    int id_;
    QObject& owner_;
};

int NextId() {
    static int next = kFirstId;
    return next++;
}

} // namespace

int StartPreciseTimer(QObject& owner, int intervalMs) {
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return owner.startTimer(intervalMs, Qt::PreciseTimer);
    itimerspec schedule{};
    schedule.it_interval.tv_sec = intervalMs / 1000;
    schedule.it_interval.tv_nsec = static_cast<long>(intervalMs % 1000) * 1'000'000;
    schedule.it_value = schedule.it_interval;
    if (::timerfd_settime(fd, 0, &schedule, nullptr) != 0) {
        ::close(fd);
        return owner.startTimer(intervalMs, Qt::PreciseTimer);
    }
    const int id = NextId();
    new KernelTimer(fd, id, owner);
    return id;
}

void StopPreciseTimer(QObject& owner, int timerId) {
    if (timerId < kFirstId) {
        owner.killTimer(timerId);
        return;
    }
    for (QSocketNotifier* timer : owner.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly))
        if (timer->property(kIdProperty).toInt() == timerId) delete timer;
}
