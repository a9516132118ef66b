#include "app/StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end. Each
// signal has the pair of what it asks for.
std::array<int, NSIG> writeEndOf = [] {
    std::array<int, NSIG> ends{};
    ends.fill(-1);
    return ends;
}();

void HandleSignal(int signal) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEndOf[std::size_t(signal)], &byte, 1);
    errno = savedErrno;
}

void OnSignals(std::initializer_list<int> signalNumbers, std::function<void()> act) {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    const int readEnd = ends[0];
    auto* notifier =
        new QSocketNotifier(readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readEnd, act = std::move(act)] {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t read = ::read(readEnd, &byte, 1);
                         act();
                     });
    struct sigaction action {};
    action.sa_handler = HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signalNumbers) {
        writeEndOf[std::size_t(signal)] = ends[1];
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void OnStopSignal(std::function<void()> stop) {
    OnSignals({SIGTERM, SIGINT}, std::move(stop));
}

void OnReopenSignal(std::function<void()> reopen) {
    OnSignals({SIGHUP}, std::move(reopen));
}
