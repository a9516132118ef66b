#pragma once

#include "publish/ReadingMessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace publish {

// An hour of readings at 50 a second: what waits while the broker cannot be reached.
inline constexpr std::size_t kDefaultQueueLimit = 180'000;

// Readings waiting for the broker, oldest first. Past its limit the oldest waiting reading
// makes room for the new one and is counted as dropped: the newest readings are the ones a
// dashboard wants when the broker comes back, and the log keeps every reading anyway.
class ReadingQueue {
public:
    explicit ReadingQueue(std::size_t limit);

    // Returns true when the oldest reading was dropped to make room.
    bool push(const Reading& reading);
    const Reading& front() const { return readings_.front(); }
    void pop() { readings_.pop_front(); }
    // Puts a reading that was taken out back in front, past the limit if need be: one that was
    // handed on and lost with its connection, to go again first.
    void putBack(const Reading& reading) { readings_.push_front(reading); }

    bool empty() const { return readings_.empty(); }
    std::size_t size() const { return readings_.size(); }
    std::size_t limit() const { return limit_; }
    std::uint64_t dropped() const { return dropped_; }

private:
    std::size_t limit_;
    std::deque<Reading> readings_;
    std::uint64_t dropped_ = 0;
};

} // namespace publish
