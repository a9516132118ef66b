#pragma once

#include "chart/YValues.h"

#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <vector>

// The lowest and highest Y of every block of kFanOut points, of every block of kFanOut such
// blocks, and so on up, kept up to date as points arrive. The extremes of any stretch of
// points then come from at most about 2 * kFanOut entries per level instead of from every
// point, so a paint costs what its pixel columns cost, not what the points held cost.
//
// A block holding a value that is not finite (which breaks a trace) is marked; a query
// steps into it to find that value.
class BlockExtremes {
public:
    static constexpr std::size_t kFanOut = 64;

    // Makes room for the next value. May throw (out of memory) and then changes nothing;
    // after it, add() cannot fail.
    void reserveNext();
    // Takes the next value; reserveNext() must have been called since the last one.
    void add(double y) noexcept;
    // The same for `count` values at once, and for each of `ys`, widened, as add() would take
    // them one by one; whole blocks of kFanOut are taken a block at a time.
    void reserveFor(std::size_t count);
    void add(std::span<const float> ys) noexcept;

    struct Result {
        Extremes extremes; // of the values from..end-1
        std::size_t end;   // the first value that is not finite, or `to`
    };
    // The extremes of ys[from..to-1], up to the first value that is not finite. `ys` holds
    // the very values given to add(), in order.
    Result over(const YValues& ys, std::size_t from, std::size_t to) const;

private:
    // Entries of level L cover kFanOut^(L+1) points: 64, 4,096, 262,144, 16.8M and 1.07G,
    // which is beyond the points a channel may hold.
    static constexpr int kLevels = 5;

    // low is NaN where the block holds a value that is not finite.
    struct Entry {
        double low;
        double high;
    };

    static constexpr std::size_t PointsPerEntry(int level) {
        std::size_t points = kFanOut;
        for (int l = 0; l < level; ++l)
            points *= kFanOut;
        return points;
    }
    // Whether the `count`-th value starts an entry of `level`: a mask, where a remainder would
    // cost a division per level and value (a replot adds ten million values at once).
    static_assert((kFanOut & (kFanOut - 1)) == 0, "entries are found by masks");
    static constexpr bool StartsEntry(std::size_t count, int level) {
        constexpr int kBits = std::countr_zero(kFanOut);
        return (count & ((std::size_t{1} << (kBits * (level + 1))) - 1)) == 0;
    }
    std::size_t entriesAt(int level) const;
    // Takes an entry's worth of values into the entries of `level` and above.
    void take(int level, const Entry& entry) noexcept;
    // Level -1 is the values themselves. Each returns true when it met a value that is not
    // finite, whose index it then puts in `stop`.
    bool take(int level, std::size_t from, std::size_t to, const YValues& ys, Extremes& extremes,
              std::size_t& stop) const;
    bool takeEach(int level, std::size_t from, std::size_t to, const YValues& ys,
                  Extremes& extremes, std::size_t& stop) const;

    std::array<std::vector<Entry>, kLevels> levels_;
    std::size_t count_ = 0;
};
