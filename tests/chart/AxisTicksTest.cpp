#include "chart/AxisTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(AxisTicks, StepsOfOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double min, span;
        int maxCount;
        std::vector<double> expected;
        int decimals;
    };
    const std::vector<Case> cases = {
        {0, 100, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0},
        {0, 4000, 12, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}, 0},
        {-535, 5135, 5, {0, 2000, 4000}, 0},
        {150, 100, 4, {150, 200, 250}, 0},
        {0, 1, 4, {0, 0.5, 1}, 1},
        {-0.3, 0.6, 6, {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}, 1},
    };
    for (const Case& c : cases) {
        const AxisTicks ticks = MajorTicks(c.min, c.span, c.maxCount);
        ASSERT_EQ(ticks.values.size(), c.expected.size()) << c.min << " + " << c.span;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(ticks.values[i], c.expected[i], 1e-12) << c.min << " + " << c.span;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.min << " + " << c.span;
    }
}

TEST(AxisTicks, UnusableRangesGiveNoTicksAndNeverLoop) {
    EXPECT_TRUE(MajorTicks(0, 0, 10).values.empty());
    EXPECT_TRUE(MajorTicks(0, -5, 10).values.empty());
    EXPECT_TRUE(MajorTicks(NAN, 5, 10).values.empty());
    EXPECT_TRUE(MajorTicks(0, INFINITY, 10).values.empty());
    EXPECT_LE(MajorTicks(1e300, 1e-300, 10).values.size(), 12u);
}
