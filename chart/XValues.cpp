#include "chart/XValues.h"

#include <bit>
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
