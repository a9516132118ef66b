#include "chart/YValues.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

template <typename T>
std::size_t TakeFinite(const T* values, std::size_t count, Extremes& extremes) {
    for (std::size_t k = 0; k < count; ++k) {
        const double value = values[k];
        if (!std::isfinite(value)) return k;
        extremes.take(value);
    }
    return count;
}

} // namespace

bool YValues::IsFloat(double value) {
    // A finite double beyond the float range has no float to convert to.
    if (std::isfinite(value) && std::abs(value) > std::numeric_limits<float>::max()) return false;
    const double back = static_cast<float>(value);
    return std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value);
}

void YValues::append(double y) {
    const std::size_t offset = size_ % kChunkPoints;
    const bool isFloat = IsFloat(y);
    if (offset == 0) {
        Chunk chunk;
        if (isFloat) {
            chunk.floats.reserve(kChunkPoints);
            chunk.floats.push_back(static_cast<float>(y));
        } else {
            chunk.doubles.reserve(kChunkPoints);
            chunk.doubles.push_back(y);
        }
        chunks_.push_back(std::move(chunk));
    } else {
        Chunk& chunk = chunks_.back();
        if (!chunk.doubles.empty()) {
            chunk.doubles.push_back(y); // room for the whole chunk was made at once
        } else if (isFloat) {
            chunk.floats.push_back(static_cast<float>(y));
        } else {
            std::vector<double> doubles;
            doubles.reserve(kChunkPoints);
            doubles.assign(chunk.floats.begin(), chunk.floats.end());
            doubles.push_back(y);
            chunk.doubles = std::move(doubles);
            chunk.floats = {};
        }
    }
    ++size_;
}

void YValues::appendFloats(std::span<const float> ys) {
    if (ys.empty()) return;
    // As append keeps it: the float of the widened value (a signalling NaN comes back quiet).
    const auto kept = [](float y) { return static_cast<float>(static_cast<double>(y)); };
    if (size_ % kChunkPoints == 0) {
        Chunk chunk;
        chunk.floats.reserve(kChunkPoints);
        for (const float y : ys)
            chunk.floats.push_back(kept(y));
        chunks_.push_back(std::move(chunk));
    } else {
        Chunk& chunk = chunks_.back();
        // Room for the whole chunk was made at once: nothing here can fail.
        if (!chunk.doubles.empty()) {
            for (const float y : ys)
                chunk.doubles.push_back(static_cast<double>(y));
        } else {
            for (const float y : ys)
                chunk.floats.push_back(kept(y));
        }
    }
    size_ += ys.size();
}

void YValues::removeLast() noexcept {
    --size_;
    if (size_ % kChunkPoints == 0) {
        chunks_.pop_back();
        return;
    }
    Chunk& chunk = chunks_.back();
    if (!chunk.doubles.empty())
        chunk.doubles.pop_back();
    else
        chunk.floats.pop_back();
}

std::size_t YValues::takeFinite(std::size_t from, std::size_t to, Extremes& extremes) const {
    while (from < to) {
        const Chunk& chunk = chunks_[from / kChunkPoints];
        const std::size_t offset = from % kChunkPoints;
        const std::size_t count = std::min(to - from, kChunkPoints - offset);
        const std::size_t taken = chunk.doubles.empty()
                                      ? TakeFinite(chunk.floats.data() + offset, count, extremes)
                                      : TakeFinite(chunk.doubles.data() + offset, count, extremes);
        from += taken;
        if (taken < count) return from;
    }
    return to;
}
