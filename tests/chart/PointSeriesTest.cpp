#include "chart/PointSeries.h"
#include "chart/ChartModel.h"
#include "tests/chart/FailingAllocations.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double Bits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A reading as the sensor gives it: a float, widened.
double Reading(std::size_t i) {
    return static_cast<float>(2000 + 1500 * std::sin(static_cast<double>(i) * 0.01));
}

struct Point {
    double x;
    double y;
};

// The runs in which X never decreases, found the plain way.
std::vector<std::size_t> RunStartsOf(const std::vector<Point>& points) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i == 0 || !(points[i].x >= points[i - 1].x)) starts.push_back(i);
    return starts;
}

// The series holds exactly `points`, to the bit, with their runs.
void ExpectHolds(const PointSeries& series, const std::vector<Point>& points,
                 const std::string& what) {
    ASSERT_EQ(series.size(), points.size()) << what;
    int reported = 0;
    for (std::size_t i = 0; i < points.size() && reported < 5; ++i) {
        if (SameBits(series.x(i), points[i].x) && SameBits(series.y(i), points[i].y)) continue;
        ++reported;
        ADD_FAILURE() << what << ": point " << i << " added as (" << points[i].x << ", "
                      << points[i].y << "), kept as (" << series.x(i) << ", " << series.y(i) << ")";
    }
    EXPECT_EQ(series.runStarts(), RunStartsOf(points)) << what;
}

struct Sequence {
    const char* what;
    std::size_t count;
    std::function<Point(std::size_t)> point;
};

std::vector<Point> PointsOf(const Sequence& sequence) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < sequence.count; ++i)
        points.push_back(sequence.point(i));
    return points;
}

// Values a float-and-stretch store could get wrong: signs of zero, payloads of NaN,
// infinities, values just beyond a float, tiny ones, and X where X + 1 == X.
const std::vector<double> kAwkward = {-0.0,
                                      0.0,
                                      Bits(0x7ff8000000000123),
                                      Bits(0xfff8000000000000),
                                      kInf,
                                      -kInf,
                                      0.1,
                                      1e39,
                                      -1e39,
                                      static_cast<double>(std::numeric_limits<float>::max()),
                                      static_cast<double>(std::numeric_limits<float>::denorm_min()),
                                      1e-310,
                                      1e-45,
                                      9007199254740992.0,
                                      9007199254740993.0,
                                      1e308,
                                      -1e308,
                                      3.0000000000000004};

const std::vector<Sequence> kSequences = {
    {"sample numbers and readings over several chunks", 10'000,
     [](std::size_t i) {
         return Point{static_cast<double>(i), Reading(i)};
     }},
    {"a reopened log: X from 0 again, mid-chunk", 10'000,
     [](std::size_t i) {
         return Point{static_cast<double>(i < 6'000 ? i : i - 6'000), Reading(i)};
     }},
    {"sample numbers from far beyond 2^53, where X + 1 is X", 5'000,
     [](std::size_t i) {
         return Point{9007199254740992.0 + static_cast<double>(i), 1};
     }},
    {"X going back at every point", 5'000,
     [](std::size_t i) {
         return Point{-static_cast<double>(i), Reading(i)};
     }},
    {"X in steps of a half, and a tenth", 10'000,
     [](std::size_t i) {
         return Point{static_cast<double>(i) * (i < 5'000 ? 0.5 : 0.1), Reading(i)};
     }},
    {"X sometimes off the step: a few stretches a chunk, then too many", 12'000,
     [](std::size_t i) {
         const bool skip = i < 4'096 ? i % 1'000 == 0 : i % 100 == 0;
         return Point{static_cast<double>(i) + (skip ? 0.25 : 0), Reading(i)};
     }},
    {"a Y no float holds among readings, mid-chunk", 10'000,
     [](std::size_t i) {
         return Point{static_cast<double>(i), i == 5'000 ? 2000.1 : Reading(i)};
     }},
    {"awkward values as X and as Y", 3 * 18,
     [](std::size_t i) {
         const double awkward = kAwkward[i % kAwkward.size()];
         return i < 18   ? Point{awkward, 1}
                : i < 36 ? Point{static_cast<double>(i), awkward}
                         : Point{awkward, awkward};
     }},
    {"a channel with a few points", 3,
     [](std::size_t i) {
         return Point{static_cast<double>(i), Reading(i)};
     }},
};

} // namespace

TEST(PointSeries, EveryPointComesBackExactlyAsAdded) {
    for (const Sequence& sequence : kSequences) {
        const std::vector<Point> points = PointsOf(sequence);
        PointSeries series;
        for (const Point& p : points)
            series.append(p.x, p.y);
        ExpectHolds(series, points, sequence.what);
    }
}

TEST(PointSeries, ExtremesOfAnyStretchAreThoseOfItsPointsUpToTheFirstThatIsNotFinite) {
    // Enough points for three levels of blocks, with values that are not finite in a few
    // places: one alone, two side by side across a block boundary, one near the end.
    constexpr std::size_t kCount = 300'000;
    const auto notFinite = [](std::size_t i) {
        return i == 70'000 || i == 4'095 * 64 || i == 4'095 * 64 + 1 || i == 299'990;
    };
    PointSeries series;
    std::vector<double> ys;
    for (std::size_t i = 0; i < kCount; ++i) {
        const double y = notFinite(i) ? (i % 2 ? kInf : std::nan("")) : Reading(i) + (i % 3);
        series.append(static_cast<double>(i), y);
        ys.push_back(y);
    }
    const std::vector<std::size_t> edges = {
        0,      1,       63,      64,      65,      4'095,   4'096,   4'097,   69'999,  70'000,
        70'001, 262'143, 262'144, 262'145, 262'080, 262'081, 262'082, 299'990, 299'999, 300'000};
    for (std::size_t from : edges) {
        for (std::size_t to : edges) {
            if (to < from) continue;
            Extremes expected;
            std::size_t end = from;
            while (end < to && std::isfinite(ys[end]))
                expected.take(ys[end++]);
            const BlockExtremes::Result found = series.yExtremes(from, to);
            ASSERT_EQ(found.end, end) << from << ".." << to;
            EXPECT_EQ(found.extremes.low, expected.low) << from << ".." << to;
            EXPECT_EQ(found.extremes.high, expected.high) << from << ".." << to;
        }
    }
}

TEST(PointSeries, OutOfMemoryWhileAddingLeavesThePointsAsTheyWere) {
    // Each point is added with every allocation it makes failing in turn, until it goes in:
    // new chunks, a new stretch of X, a chunk of X or of Y outgrowing its compact form, a new
    // run, new blocks of extremes.
    const auto point = [](std::size_t i) {
        if (i < 9'000) return Point{static_cast<double>(i), Reading(i)};
        if (i < 9'100) return Point{static_cast<double>(i % 7), i % 10 ? Reading(i) : 0.1};
        return Point{static_cast<double>(i - 9'100), i == 15'000 ? kInf : Reading(i)};
    };
    PointSeries series;
    std::vector<Point> added;
    int refusals = 0;
    for (std::size_t i = 0; i < 20'000; ++i) {
        const Point p = point(i);
        for (long allowed = 0;; ++allowed) {
            bool thrown = false;
            {
                FailingAllocations guard(allowed);
                try {
                    series.append(p.x, p.y);
                } catch (const std::bad_alloc&) {
                    thrown = true;
                }
            }
            if (!thrown) break;
            ++refusals;
            ExpectHolds(series, added, "after a refused allocation at point " + std::to_string(i));
            const BlockExtremes::Result all = series.yExtremes(0, added.size());
            Extremes expected;
            std::size_t end = 0;
            while (end < added.size() && std::isfinite(added[end].y))
                expected.take(added[end++].y);
            ASSERT_EQ(all.end, end) << "point " << i;
            ASSERT_EQ(all.extremes.high, expected.high) << "point " << i;
            if (HasFailure()) return;
        }
        added.push_back(p);
    }
    ExpectHolds(series, added, "at the end");
    EXPECT_GT(refusals, 20); // the allocations were there to refuse
}

TEST(PointSeries, OutOfMemoryInTheChartIsItsFullListAndChangesNothing) {
    ChartModel chart;
    chart.addPoint(0, 1, 10);
    int notices = 0;
    chart.setChangeListener([&] { ++notices; });
    // The 4,097th point needs a new chunk.
    for (double x = 2; x <= 4096; ++x)
        chart.addPoint(0, x, 10);
    notices = 0;
    try {
        FailingAllocations guard(0);
        chart.addPoint(0, 4097, 99999);
        ADD_FAILURE() << "the point went in without memory";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Exceed Maximum List Size");
    }
    EXPECT_EQ(chart.channel(0).points.size(), 4096u);
    EXPECT_EQ(chart.channel(0).points.yFigures().max, 10);
    EXPECT_EQ(notices, 0);
    chart.addPoint(0, 4097, 11);
    EXPECT_EQ(chart.channel(0).points.y(4096), 11);
}

namespace {

// Two series hold the same points, runs, extremes of any stretch and running figures, to the bit.
void ExpectSameSeries(const PointSeries& bulk, const PointSeries& each, const std::string& what) {
    ASSERT_EQ(bulk.size(), each.size()) << what;
    int reported = 0;
    for (std::size_t i = 0; i < each.size() && reported < 5; ++i) {
        if (SameBits(bulk.x(i), each.x(i)) && SameBits(bulk.y(i), each.y(i))) continue;
        ++reported;
        ADD_FAILURE() << what << ": point " << i << " is (" << bulk.x(i) << ", " << bulk.y(i)
                      << "), one by one (" << each.x(i) << ", " << each.y(i) << ")";
    }
    EXPECT_EQ(bulk.runStarts(), each.runStarts()) << what;
    const std::size_t n = each.size();
    for (std::size_t from : {std::size_t{0}, n / 3, n / 2, n - std::min<std::size_t>(n, 70)}) {
        for (std::size_t to : {from, from + 1, n / 2 + 100, n - 1, n}) {
            if (to < from || to > n) continue;
            const BlockExtremes::Result a = bulk.yExtremes(from, to);
            const BlockExtremes::Result b = each.yExtremes(from, to);
            EXPECT_EQ(a.end, b.end) << what << " " << from << ".." << to;
            EXPECT_TRUE(SameBits(a.extremes.low, b.extremes.low))
                << what << " " << from << ".." << to;
            EXPECT_TRUE(SameBits(a.extremes.high, b.extremes.high))
                << what << " " << from << ".." << to;
        }
    }
    for (const auto& [a, b] : {std::pair{bulk.xFigures(), each.xFigures()},
                               std::pair{bulk.yFigures(), each.yFigures()}}) {
        EXPECT_TRUE(SameBits(a.min, b.min) && SameBits(a.max, b.max) && SameBits(a.mean, b.mean))
            << what << ": figures " << a.min << " " << a.max << " " << a.mean << " against "
            << b.min << " " << b.max << " " << b.mean;
    }
}

enum class Kind { Readings, Awkward, SignedZerosLowest };

std::vector<float> Samples(std::size_t count, Kind kind) {
    std::vector<float> ys;
    for (std::size_t i = 0; i < count; ++i)
        ys.push_back(static_cast<float>(Reading(i)));
    if (kind == Kind::SignedZerosLowest) {
        // The lowest value is a zero, of one sign in one block and of the other in a later one:
        // the earlier is kept, as value by value.
        for (const auto& [at, y] : {std::pair{std::size_t{100}, 0.0f},
                                    {200, -0.0f},
                                    {5'000, -0.0f},
                                    {5'100, 0.0f},
                                    {8'200, 0.0f},
                                    {8'300, -0.0f}})
            if (at < count) ys[at] = y;
    }
    if (kind == Kind::Awkward) {
        // Zeros of both signs and values that are not finite, inside blocks and on their edges.
        const float kNaN = std::numeric_limits<float>::quiet_NaN();
        const float kFloatInf = std::numeric_limits<float>::infinity();
        for (const auto& [at, y] : {std::pair{std::size_t{10}, -0.0f},
                                    {11, 0.0f},
                                    {12, -0.0f},
                                    {200, kNaN},
                                    {4'095, kFloatInf},
                                    {4'096, -kFloatInf},
                                    {6'400, -0.0f},
                                    {6'401, 0.0f},
                                    {6'463, kNaN}})
            if (at < count) ys[at] = y;
    }
    return ys;
}

} // namespace

// A replot's samples in one call hold what adding each does, whatever the series held before
// and wherever X starts: a sample number that continues or starts a stretch, goes back, is not
// whole, or lies where X + 1 is no longer exact.
TEST(PointSeries, SamplesInOneCallAreThePointsAddedOneByOne) {
    struct Case {
        const char* what;
        std::size_t before; // points of the sequence first, one by one
        const Sequence* sequence;
        double firstX;
        std::size_t samples;
        Kind kind;
    };
    const Sequence& readings = kSequences[0];
    const Sequence& halves = kSequences[4];
    const Sequence& offStep = kSequences[5];
    const Sequence& aDouble = kSequences[6];
    const Case cases[] = {
        {"into an empty series", 0, &readings, 0, 10'000, Kind::Readings},
        {"going on from the sample numbers, mid-chunk", 5'000, &readings, 5'000, 10'000,
         Kind::Awkward},
        {"from 0 again, mid-chunk and mid-block", 6'037, &readings, 0, 9'000, Kind::Awkward},
        {"zeros of both signs the lowest", 0, &readings, 0, 270'000, Kind::SignedZerosLowest},
        {"after X in halves", 3'001, &halves, 1'500.5, 5'000, Kind::Readings},
        {"after X in halves, from a whole number", 3'001, &halves, 1'501, 5'000, Kind::Readings},
        {"into a chunk that keeps every X", 4'500, &offStep, 4'500, 5'000, Kind::Readings},
        {"into a chunk that keeps every Y as a double", 5'001, &aDouble, 5'001, 5'000,
         Kind::Readings},
        {"X not whole", 10, &readings, 0.25, 300, Kind::Readings},
        {"X up to where X + 1 is not exact", 0, &readings, 9007199254740992.0 - 100, 300,
         Kind::Readings},
        {"X from -0", 0, &readings, -0.0, 100, Kind::Readings},
        {"X below 0", 0, &readings, -50, 100, Kind::Awkward},
        {"a few samples", 7, &readings, 7, 3, Kind::Readings},
        {"none", 7, &readings, 7, 0, Kind::Readings},
    };
    for (const Case& c : cases) {
        PointSeries bulk;
        PointSeries each;
        for (std::size_t i = 0; i < c.before; ++i) {
            const Point p = c.sequence->point(i);
            bulk.append(p.x, p.y);
            each.append(p.x, p.y);
        }
        const std::vector<float> ys = Samples(c.samples, c.kind);
        bulk.appendSamples(c.firstX, ys);
        for (std::size_t i = 0; i < ys.size(); ++i)
            each.append(c.firstX + static_cast<double>(i), ys[i]);
        ExpectSameSeries(bulk, each, c.what);
    }
}

// Out of memory, the samples added before the failing allocation stay, as whole points.
TEST(PointSeries, OutOfMemoryAmongSamplesKeepsThoseBeforeIt) {
    const std::vector<float> ys = Samples(20'000, Kind::Awkward);
    for (long allowed : {0L, 1L, 2L, 3L, 5L, 8L, 13L}) {
        PointSeries bulk;
        for (std::size_t i = 0; i < 100; ++i)
            bulk.append(static_cast<double>(i), Reading(i));
        bool thrown = false;
        {
            FailingAllocations guard(allowed);
            try {
                bulk.appendSamples(100, ys);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown) << allowed << " allocations allowed";
        PointSeries each;
        for (std::size_t i = 0; i < bulk.size(); ++i)
            each.append(static_cast<double>(i), i < 100 ? Reading(i) : ys[i - 100]);
        ExpectSameSeries(bulk, each, std::to_string(allowed) + " allocations allowed");
    }
}
