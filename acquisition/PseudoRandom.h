#pragma once

#include <cstdint>

// The linear congruential generator behind the simulated readings. Never seeded:
// every run draws the same sequence, so a simulated session can be reproduced.
class PseudoRandom {
public:
    // A whole number from 0 to range - 1.
    std::uint32_t draw(std::uint32_t range);

private:
    std::uint32_t state_ = 0;
};
