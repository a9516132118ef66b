#include "publish/ReadingQueue.h"

#include <gtest/gtest.h>

namespace {

publish::Reading Numbered(std::uint64_t sample) {
    return publish::Reading{sample, 0, static_cast<float>(sample), std::nullopt};
}

TEST(ReadingQueue, PastItsLimitTheOldestGoAndAreCounted) {
    publish::ReadingQueue queue(3);
    EXPECT_FALSE(queue.push(Numbered(1)));
    EXPECT_FALSE(queue.push(Numbered(2)));
    EXPECT_FALSE(queue.push(Numbered(3)));
    EXPECT_TRUE(queue.push(Numbered(4)));
    EXPECT_TRUE(queue.push(Numbered(5)));
    EXPECT_EQ(queue.dropped(), 2u);
    ASSERT_EQ(queue.size(), 3u);
    for (std::uint64_t sample : {3u, 4u, 5u}) {
        EXPECT_EQ(queue.front().sample, sample);
        queue.pop();
    }
    // Taking readings out makes room again without forgetting what was dropped.
    EXPECT_FALSE(queue.push(Numbered(6)));
    EXPECT_EQ(queue.dropped(), 2u);
}

TEST(ReadingQueue, ALimitOfZeroStillHoldsTheNewestReading) {
    publish::ReadingQueue queue(0);
    queue.push(Numbered(1));
    EXPECT_TRUE(queue.push(Numbered(2)));
    EXPECT_EQ(queue.front().sample, 2u);
}

} // namespace
