/*
 * Checks how ReadingSinks::handOut passes one Reading to two groups of sinks in order. The first
 * group comes before ProgramState::SampleCounter is incremented and the second after it. The
 * sample number and the clock's moment are fixed once for all four sinks. A sink that throws stops
 * every sink after it, and the counter shows whether the throw came before or after the count.
 */
#include "acquisition/ReadingSinks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every sink writes what it saw into one shared record, so the order across sinks shows.
struct Seen {
    std::string sink;
    std::uint64_t sample;
    std::int64_t ms;
};

// A failing sink throws before recording, so it never appears in seen. Only the sinks reached
// before it do.
struct NamedSink : ReadingSink {
    NamedSink(std::string name, std::vector<Seen>& seen, bool fails = false)
        : name(std::move(name)), seen(seen), fails(fails) {}
    void take(const Reading& reading) override {
        if (fails) throw std::runtime_error(name + " is full");
        seen.push_back({name, reading.sample, reading.taken.msSinceEpoch});
    }
    std::string name;
    std::vector<Seen>& seen;
    bool fails;
};

} // namespace

TEST(ReadingSinks, OneReadingReachesEverySinkInOrderWithOneSampleAndOneMoment) {
    std::vector<Seen> seen;
    NamedSink readouts("readouts", seen), chart("chart", seen), log("log", seen),
        publisher("publisher", seen);
    int clockReads = 0;
    // Each call returns a later moment: 5001, then 5002. Every sink seeing 5001 and clockReads
    // being 1 together prove one shared read.
    const ReadingSinks sinks{{&readouts, &chart}, {&log, &publisher}, [&] {
                                 ++clockReads;
                                 return Moment{5'000 + clockReads, 0};
                             }};
    ProgramState state;
    state.SampleCounter = 41;
    sinks.handOut(Reading{}, state);

    EXPECT_EQ(clockReads, 1) << "the clock is read once a reading";
    EXPECT_EQ(state.SampleCounter, 42u);
    ASSERT_EQ(seen.size(), 4u);
    const char* order[] = {"readouts", "chart", "log", "publisher"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].sink, order[i]);
        // Every sink, including those after the increment, gets 41, the counter's value before
        // this reading.
        EXPECT_EQ(seen[i].sample, 41u) << seen[i].sink;
        EXPECT_EQ(seen[i].ms, 5'001) << seen[i].sink;
    }
}

// A sink that throws ends the reading where it is; whether it was counted depends on which side
// of the count the sink stands.
TEST(ReadingSinks, AThrowingSinkStopsTheRest) {
    struct Case {
        const char* failing;
        std::vector<std::string> reached;
        std::uint64_t counterAfter;
    };
    // A failure in chart, in the first group, leaves the counter at 0. A failure in log or
    // publisher comes after the count, so it leaves the counter at 1.
    const std::vector<Case> cases = {
        {"chart", {"readouts"}, 0},
        {"log", {"readouts", "chart"}, 1},
        {"publisher", {"readouts", "chart", "log"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<Seen> seen;
        const std::string failing = c.failing;
        NamedSink readouts("readouts", seen), chart("chart", seen, failing == "chart"),
            log("log", seen, failing == "log"),
            publisher("publisher", seen, failing == "publisher");
        const ReadingSinks sinks{{&readouts, &chart}, {&log, &publisher}, {}};
        ProgramState state;
        EXPECT_THROW(sinks.handOut(Reading{}, state), std::runtime_error) << c.failing;
        std::vector<std::string> reached;
        for (const Seen& s : seen)
            reached.push_back(s.sink);
        EXPECT_EQ(reached, c.reached) << c.failing;
        EXPECT_EQ(state.SampleCounter, c.counterAfter) << c.failing;
    }
}
