#pragma once

#include "chart/PointChunks.h"

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

// The lowest and highest of some values; empty while low > high.
struct Extremes {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    bool empty() const { return low > high; }
    void take(double value) {
        if (value < low) low = value;
        if (value > high) high = value;
    }
    void take(const Extremes& other) {
        if (other.low < low) low = other.low;
        if (other.high > high) high = other.high;
    }
};

// The Y of every point, in order, exactly as given (to the bit).
//
// Readings are 32-bit floats widened to double, so a chunk keeps its values as floats, half
// the room; the first value in a chunk that a float cannot hold exactly turns that chunk
// into doubles, which is never more than a plain array of doubles would hold.
class YValues {
public:
    // Whether `value` comes back to the bit from a float.
    static bool IsFloat(double value);

    // Strong guarantee: when it throws (out of memory), nothing has changed.
    void append(double y);
    // Undoes the last append.
    void removeLast() noexcept;
    // Appends each of `ys`, widened, exactly as appending each would, within the last chunk's
    // room (a new chunk's when the last is full). Strong guarantee.
    void appendFloats(std::span<const float> ys);

    double operator[](std::size_t i) const {
        const Chunk& chunk = chunks_[i / kChunkPoints];
        const std::size_t offset = i % kChunkPoints;
        return chunk.doubles.empty() ? chunk.floats[offset] : chunk.doubles[offset];
    }
    std::size_t size() const { return size_; }

    // Takes the values from..to-1 into `extremes` in order, up to the first that is not
    // finite; returns that one's index, or `to`.
    std::size_t takeFinite(std::size_t from, std::size_t to, Extremes& extremes) const;

private:
    // Exactly one of the two is in use: `doubles` once a value needed it.
    struct Chunk {
        std::vector<float> floats;
        std::vector<double> doubles;
    };

    std::vector<Chunk> chunks_;
    std::size_t size_ = 0;
};
