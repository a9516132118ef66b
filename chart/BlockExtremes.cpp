#include "chart/BlockExtremes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNotFinite = std::numeric_limits<double>::quiet_NaN();

} // namespace

std::size_t BlockExtremes::entriesAt(int level) const {
    return level < 0 ? count_ : levels_[level].size();
}

void BlockExtremes::reserveNext() {
    for (int level = 0; level < kLevels; ++level) {
        std::vector<Entry>& entries = levels_[level];
        if (StartsEntry(count_, level) && entries.size() == entries.capacity())
            entries.reserve(std::max<std::size_t>(16, 2 * entries.capacity()));
    }
}

void BlockExtremes::add(double y) noexcept {
    const bool finite = std::isfinite(y);
    for (int level = 0; level < kLevels; ++level) {
        std::vector<Entry>& entries = levels_[level];
        if (StartsEntry(count_, level)) {
            entries.push_back(finite ? Entry{y, y} : Entry{kNotFinite, kNotFinite});
            continue;
        }
        Entry& entry = entries.back();
        if (!finite) {
            entry = {kNotFinite, kNotFinite};
        } else if (!std::isnan(entry.low)) {
            entry.low = std::min(entry.low, y);
            entry.high = std::max(entry.high, y);
        }
    }
    ++count_;
}

void BlockExtremes::reserveFor(std::size_t count) {
    for (int level = 0; level < kLevels; ++level) {
        std::vector<Entry>& entries = levels_[level];
        const std::size_t perEntry = PointsPerEntry(level);
        const std::size_t needed = (count_ + count + perEntry - 1) / perEntry;
        if (needed > entries.capacity())
            entries.reserve(std::max<std::size_t>({16, 2 * entries.capacity(), needed}));
    }
}

// An entry starts with the first value it covers and then keeps the earlier of two equal
// extremes (-0.0 and 0.0), as std::min and std::max do value by value: the extremes of a block
// taken whole are those its values give one at a time.
void BlockExtremes::take(int level, const Entry& block) noexcept {
    for (; level < kLevels; ++level) {
        std::vector<Entry>& entries = levels_[level];
        if (StartsEntry(count_, level)) {
            entries.push_back(block);
            continue;
        }
        Entry& entry = entries.back();
        if (std::isnan(block.low)) {
            entry = {kNotFinite, kNotFinite};
        } else if (!std::isnan(entry.low)) {
            entry.low = std::min(entry.low, block.low);
            entry.high = std::max(entry.high, block.high);
        }
    }
}

void BlockExtremes::add(std::span<const float> ys) noexcept {
    std::size_t i = 0;
    while (i < ys.size() && !StartsEntry(count_, 0))
        add(static_cast<double>(ys[i++]));
    for (; ys.size() - i >= kFanOut; i += kFanOut) {
        Entry block{static_cast<double>(ys[i]), static_cast<double>(ys[i])};
        bool finite = true;
        for (std::size_t k = i; k < i + kFanOut; ++k) {
            const double y = ys[k];
            finite = finite && std::isfinite(y);
            block.low = std::min(block.low, y);
            block.high = std::max(block.high, y);
        }
        take(0, finite ? block : Entry{kNotFinite, kNotFinite});
        count_ += kFanOut;
    }
    while (i < ys.size())
        add(static_cast<double>(ys[i++]));
}

BlockExtremes::Result BlockExtremes::over(const YValues& ys, std::size_t from,
                                          std::size_t to) const {
    Result result{{}, to};
    if (from < to) take(-1, from, to, ys, result.extremes, result.end);
    return result;
}

// Whole entries of the level above take the middle; the ragged ends are taken here.
bool BlockExtremes::take(int level, std::size_t from, std::size_t to, const YValues& ys,
                         Extremes& extremes, std::size_t& stop) const {
    if (level + 1 < kLevels) {
        const std::size_t firstWhole = (from + kFanOut - 1) / kFanOut;
        const std::size_t endWhole = to / kFanOut;
        if (firstWhole < endWhole) {
            return takeEach(level, from, firstWhole * kFanOut, ys, extremes, stop) ||
                   take(level + 1, firstWhole, endWhole, ys, extremes, stop) ||
                   takeEach(level, endWhole * kFanOut, to, ys, extremes, stop);
        }
    }
    return takeEach(level, from, to, ys, extremes, stop);
}

bool BlockExtremes::takeEach(int level, std::size_t from, std::size_t to, const YValues& ys,
                             Extremes& extremes, std::size_t& stop) const {
    if (from >= to) return false;
    if (level < 0) {
        const std::size_t end = ys.takeFinite(from, to, extremes);
        if (end == to) return false;
        stop = end;
        return true;
    }
    const std::vector<Entry>& entries = levels_[level];
    for (std::size_t i = from; i < to; ++i) {
        const Entry& entry = entries[i];
        if (std::isnan(entry.low)) {
            // Somewhere inside lies the value that ends the stretch.
            const std::size_t below = entriesAt(level - 1);
            if (takeEach(level - 1, i * kFanOut, std::min((i + 1) * kFanOut, below), ys, extremes,
                         stop))
                return true;
            continue;
        }
        extremes.take(Extremes{entry.low, entry.high});
    }
    return false;
}
