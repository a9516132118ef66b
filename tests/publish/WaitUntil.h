#pragma once

#include <chrono>
#include <thread>

namespace publish_test {

// Polls `condition` until it holds or `limit` has passed; every wait in these tests is bounded
// by one of these, and none of them asserts on how long anything took.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace publish_test
