#pragma once

#include "chart/PointChunks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The X of every point, in order, exactly as given (to the bit: -0.0 and NaN included).
//
// X is nearly always the sample number, going up by exactly 1 from point to point, so a
// chunk keeps only where each such stretch begins and its first X: a few bytes for
// thousands of points. A chunk that needs more than kMaxStretches stretches (X that does
// not follow that pattern) keeps every X as a double instead, which is never more than a
// plain array of doubles would hold.
class XValues {
public:
    // Strong guarantee: when it throws (out of memory), nothing has changed.
    void append(double x);
    // Undoes the last append.
    void removeLast() noexcept;
    // Appends first, first + 1, ..., first + (count - 1), exactly as appending each would: for
    // whole numbers from -2^53 to 2^53, where each step is exact, within the last chunk's room
    // (a new chunk's when the last is full). Strong guarantee.
    void appendSteps(double first, std::size_t count);
    // Whether appendSteps takes these.
    static bool AreWholeSteps(double first, std::size_t count);
    std::size_t roomInChunk() const { return kChunkPoints - size_ % kChunkPoints; }

    double operator[](std::size_t i) const;
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kMaxStretches = 16;

    // X at chunk offset k, from `offset` on, is first + (k - offset).
    struct Stretch {
        std::uint32_t offset;
        double first;
    };
    // Exactly one of the two is in use: `values` once the chunk holds every X itself.
    struct Chunk {
        std::vector<Stretch> stretches;
        std::vector<double> values;
    };

    static double StretchValue(const Stretch& stretch, std::size_t offset) {
        // The same expression on the way in and out, so a value kept this way comes back
        // to the bit. The first is returned as it is: -0.0 + 0 would be +0.0.
        if (offset == stretch.offset) return stretch.first;
        return stretch.first + static_cast<double>(offset - stretch.offset);
    }
    static double ValueIn(const Chunk& chunk, std::size_t offset);

    std::vector<Chunk> chunks_;
    std::size_t size_ = 0;
};
