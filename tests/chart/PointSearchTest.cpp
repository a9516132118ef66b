#include "chart/PointSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<double> Ascending(double from, double to) {
    std::vector<double> xs;
    for (double x = from; x <= to; ++x)
        xs.push_back(x);
    return xs;
}

std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PointSeries SeriesOf(const std::vector<double>& xs) {
    PointSeries series;
    for (double x : xs)
        series.append(x, 0);
    return series;
}

std::string Show(const std::vector<IndexSpan>& spans) {
    std::string text;
    for (const IndexSpan& s : spans) {
        text += '[';
        text += std::to_string(s.first);
        text += "..";
        text += std::to_string(s.last);
        text += ']';
    }
    return text.empty() ? "none" : text;
}

} // namespace

TEST(PointSearch, VisibleSpansBisectEachAscendingRun) {
    struct Case {
        const char* what;
        std::vector<double> xs;
        double low, high;
        std::size_t margin;
        std::vector<IndexSpan> expected;
    };
    const std::vector<Case> cases = {
        {"middle of one run", Ascending(0, 999), 100, 200, 1, {{99, 201}}},
        {"curves keep two neighbours", Ascending(0, 999), 100, 200, 2, {{98, 202}}},
        {"at the newest point", Ascending(0, 999), 900, 1000, 1, {{899, 999}}},
        {"all beyond", Ascending(0, 999), 2000, 2100, 1, {}},
        {"all before", Ascending(0, 999), -200, -100, 1, {}},
        {"between two points", {0, 10, 20}, 12, 15, 1, {{1, 2}}},
        {"reload: both runs and the jump back",
         Join(Ascending(0, 300), Ascending(0, 50)),
         0,
         100,
         1,
         {{0, 101}, {300, 351}}},
        {"reload: jump back crosses the range",
         Join(Ascending(0, 300), Ascending(0, 50)),
         250,
         400,
         1,
         {{249, 301}}},
        {"reload mid-chunk, many chunks in",
         Join(Ascending(0, 9999), Ascending(0, 4999)),
         4000,
         4100,
         1,
         {{3999, 4101}, {9999, 10000}, {13999, 14101}}},
        {"every point lower than the last", {5, 4, 3, 2, 1}, 2, 4, 1, {{0, 4}}},
        {"one point", {5}, 0, 10, 1, {{0, 0}}},
        {"no points", {}, 0, 10, 1, {}},
    };
    for (const Case& c : cases) {
        const std::vector<IndexSpan> spans = VisibleSpans(SeriesOf(c.xs), c.low, c.high, c.margin);
        EXPECT_EQ(spans, c.expected)
            << c.what << ": range " << c.low << ".." << c.high << ", expected " << Show(c.expected)
            << ", got " << Show(spans);
    }
}

TEST(PointSearch, NearestByXLooksInEveryRun) {
    const PointSeries series = SeriesOf({0, 10, 20, 5, 15});
    struct Case {
        double x;
        std::optional<std::size_t> expected;
    };
    for (const Case& c : std::vector<Case>{{12, 1}, {14, 4}, {-100, 0}, {100, 2}, {5, 3}}) {
        EXPECT_EQ(NearestByX(series, c.x), c.expected) << "x " << c.x;
    }
    EXPECT_EQ(NearestByX(PointSeries{}, 3), std::nullopt);
}
