#include "publish/ReadingQueue.h"

#include <algorithm>

namespace publish {

ReadingQueue::ReadingQueue(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

bool ReadingQueue::push(const Reading& reading) {
    const bool full = readings_.size() >= limit_;
    if (full) {
        readings_.pop_front();
        ++dropped_;
    }
    readings_.push_back(reading);
    return full;
}

} // namespace publish
