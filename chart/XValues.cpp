#include "chart/XValues.h"

#include <bit>
#include <cmath>
#include <utility>

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

double XValues::ValueIn(const Chunk& chunk, std::size_t offset) {
    if (!chunk.values.empty()) return chunk.values[offset];
    // Few stretches, and the newest is the one asked for most: look from the back.
    const Stretch* stretch = &chunk.stretches.back();
    while (stretch->offset > offset)
        --stretch;
    return StretchValue(*stretch, offset);
}

double XValues::operator[](std::size_t i) const {
    return ValueIn(chunks_[i / kChunkPoints], i % kChunkPoints);
}

void XValues::append(double x) {
    const std::size_t offset = size_ % kChunkPoints;
    if (offset == 0) {
        Chunk chunk;
        chunk.stretches.push_back({0, x});
        chunks_.push_back(std::move(chunk));
    } else {
        Chunk& chunk = chunks_.back();
        if (!chunk.values.empty()) {
            chunk.values.push_back(x); // room for the whole chunk was made at once
        } else if (SameBits(x, StretchValue(chunk.stretches.back(), offset))) {
            // Nothing to keep: the stretch already says it.
        } else if (chunk.stretches.size() < kMaxStretches) {
            chunk.stretches.push_back({static_cast<std::uint32_t>(offset), x});
        } else {
            std::vector<double> values;
            values.reserve(kChunkPoints);
            for (std::size_t k = 0; k < offset; ++k)
                values.push_back(ValueIn(chunk, k));
            values.push_back(x);
            chunk.values = std::move(values);
            chunk.stretches = {};
        }
    }
    ++size_;
}

bool XValues::AreWholeSteps(double first, std::size_t count) {
    constexpr double kExact = 9007199254740992.0; // 2^53: every whole number up to it is exact
    return std::trunc(first) == first && first >= -kExact &&
           first + static_cast<double>(count) <= kExact;
}

// The steps go on a stretch whose values are whole numbers too, or start one: either way each
// value is the stretch's to the bit, as append would find, one value at a time.
void XValues::appendSteps(double first, std::size_t count) {
    if (count == 0) return;
    const std::size_t offset = size_ % kChunkPoints;
    if (offset == 0) {
        Chunk chunk;
        chunk.stretches.push_back({0, first});
        chunks_.push_back(std::move(chunk));
    } else {
        Chunk& chunk = chunks_.back();
        const Stretch& last = chunk.stretches.empty() ? Stretch{} : chunk.stretches.back();
        if (!chunk.values.empty()) {
            for (std::size_t k = 0; k < count; ++k)
                chunk.values.push_back(first + static_cast<double>(k)); // room made at once
        } else if (std::trunc(last.first) == last.first &&
                   SameBits(first, StretchValue(last, offset))) {
            // Nothing to keep: the stretch already says it.
        } else if (chunk.stretches.size() < kMaxStretches) {
            chunk.stretches.push_back({static_cast<std::uint32_t>(offset), first});
        } else {
            std::vector<double> values;
            values.reserve(kChunkPoints);
            for (std::size_t k = 0; k < offset; ++k)
                values.push_back(ValueIn(chunk, k));
            for (std::size_t k = 0; k < count; ++k)
                values.push_back(first + static_cast<double>(k));
            chunk.values = std::move(values);
            chunk.stretches = {};
        }
    }
    size_ += count;
}

void XValues::removeLast() noexcept {
    --size_;
    const std::size_t offset = size_ % kChunkPoints;
    if (offset == 0) {
        chunks_.pop_back();
        return;
    }
    Chunk& chunk = chunks_.back();
    if (!chunk.values.empty())
        chunk.values.pop_back();
    else if (chunk.stretches.back().offset == offset)
        chunk.stretches.pop_back();
}
