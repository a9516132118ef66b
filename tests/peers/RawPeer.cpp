#include "tests/peers/RawPeer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace peers {

RawPeer::RawPeer() : thread_([this](const std::stop_token& stop) { run(stop); }) {}

RawPeer::~RawPeer() {
    thread_.request_stop();
    wake_.wake();
    thread_.join();
}

void RawPeer::send(Bytes bytes) {
    schedule(Clock::now(), false, std::move(bytes)).get();
}

void RawPeer::sendAfter(Bytes bytes, std::chrono::milliseconds delay) {
    schedule(Clock::now() + delay, false, std::move(bytes));
}

void RawPeer::hangUp() {
    schedule(Clock::now(), true, {}).get();
}

void RawPeer::hangUpAfter(std::chrono::milliseconds delay) {
    schedule(Clock::now() + delay, true, {});
}

RawPeer::Bytes RawPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool RawPeer::waitForReceived(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return receivedChanged_.wait_for(lock, limit, [&] { return received_.size() >= count; });
}

bool RawPeer::waitUntilQueued(std::size_t count, std::chrono::milliseconds limit) const {
    return terminal_.waitUntilSlaveQueued(count, limit);
}

std::future<void> RawPeer::schedule(Clock::time_point due, bool hangUp, Bytes bytes) {
    std::future<void> done;
    {
        std::lock_guard lock(mutex_);
        if (!running_) throw std::logic_error("the peer's thread has stopped");
        auto it = pending_.emplace(due, Action{hangUp, std::move(bytes), {}});
        done = it->second.done.get_future();
    }
    wake_.wake();
    return done;
}

void RawPeer::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        int timeoutMs = -1;
        {
            std::lock_guard lock(mutex_);
            if (!pending_.empty()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                    pending_.begin()->first - Clock::now());
                // Capped so that a far-off action cannot overflow poll's timeout; the loop simply
                // comes round again.
                timeoutMs = static_cast<int>(
                    std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 60'000));
            }
        }
        std::array<pollfd, 2> fds{{{wake_.readEnd(), POLLIN, 0}, {terminal_.master(), POLLIN, 0}}};
        const nfds_t count = terminal_.master() >= 0 ? 2 : 1;
        if (poll(fds.data(), count, timeoutMs) < 0 && errno != EINTR) break;
        wake_.drain();
        if (count == 2 && (fds[1].revents & POLLIN) != 0) receiveAvailable();

        // Run every action that is due, one at a time, without holding the lock while writing.
        for (;;) {
            std::unique_lock lock(mutex_);
            if (pending_.empty() || pending_.begin()->first > Clock::now()) break;
            auto node = pending_.extract(pending_.begin());
            lock.unlock();
            perform(node.mapped());
        }
    }
    // A caller waiting for an action that will never run gets broken_promise instead of a hang.
    std::lock_guard lock(mutex_);
    running_ = false;
    pending_.clear();
}

void RawPeer::receiveAvailable() {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(terminal_.master(), buffer.data(), buffer.size());
        if (n > 0) {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), buffer.begin(), buffer.begin() + n);
            receivedChanged_.notify_all();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return; // EAGAIN: all taken
    }
}

void RawPeer::perform(Action& action) {
    if (action.hangUp) {
        terminal_.closeMaster();
        action.done.set_value();
        return;
    }
    if (terminal_.master() < 0) {
        action.done.set_exception(
            std::make_exception_ptr(std::logic_error("the peer has hung up; nothing can be sent")));
        return;
    }
    try {
        writeAll(action.bytes);
        action.done.set_value();
    } catch (...) {
        action.done.set_exception(std::current_exception());
    }
}

void RawPeer::writeAll(const Bytes& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(terminal_.master(), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN)
            throw std::system_error(errno, std::generic_category(), "write");
        // The port's input queue is full: it is not reading. Taking what it sends meanwhile keeps
        // the two directions from blocking each other.
        receiveAvailable();
        pollfd out{terminal_.master(), POLLOUT, 0};
        if (poll(&out, 1, static_cast<int>(DefaultWait.count())) == 0)
            throw std::runtime_error("the port under test takes no more bytes");
    }
}

} // namespace peers
