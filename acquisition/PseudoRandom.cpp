#include "acquisition/PseudoRandom.h"

std::uint32_t PseudoRandom::draw(std::uint32_t range) {
    state_ = state_ * 134775813u + 1u; // unsigned arithmetic: modulo 2^32
    // Scaled from the high bits: the low bits of a power-of-two congruential
    // generator repeat with short periods.
    return static_cast<std::uint32_t>((std::uint64_t{state_} * range) >> 32);
}
