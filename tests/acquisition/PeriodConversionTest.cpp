#include "acquisition/PeriodConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

TEST(PeriodToInterval, Milliseconds) {
    struct Case {
        std::string text;
        char separator;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"1", '.', 1000},   {"0.5", '.', 500},  {"2.5", '.', 2500},
        {"0.02", '.', 20},  {" 1 ", '.', 1000}, {"+1e-3", '.', 1},
        {".0015", '.', 2},  // 1.5 ms: half to even
        {"0.0025", '.', 2}, // 2.5 ms: half to even
        {"0.0035", '.', 4}, {"0,5", ',', 500},  {"4294967.295", '.', 4294967295u},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(PeriodToInterval(c.text, c.separator), c.expected)
                << "text '" << c.text << "' separator '" << c.separator << "'";
        } catch (const std::exception& error) {
            ADD_FAILURE() << "text '" << c.text << "' expected " << c.expected << " got error "
                          << error.what();
        }
    }
}

// Not a number, or a number the timer cannot take (no whole millisecond above 0, or more
// than 32 bits of them): each refusal says which, with the text as typed.
TEST(PeriodToInterval, Refusals) {
    struct Case {
        std::string text;
        char separator;
        bool aNumber;
    };
    const std::vector<Case> cases = {
        {"abc", '.', false},    {"", '.', false},
        {"1.5", ',', false},                              // the other separator
        {"1 s", '.', false},    {"1e999999", '.', false}, // beyond even the extended range
        {"0", '.', true},       {"-0", '.', true},
        {"-1", '.', true},      {"0.0005", '.', true}, // half a millisecond: rounds to none
        {"0,0004", ',', true},  {"4294967.2955", '.', true},
        {"4294968", '.', true}, {"1e300", '.', true},
        {"1e4931", '.', true},
    };
    for (const Case& c : cases) {
        const std::string expected =
            c.aNumber ? "周期 '" + c.text + "' 无效：须在 0.001 到 4294967.295 秒之间"
                      : "'" + c.text + "' is not a valid floating point value";
        try {
            const std::uint32_t got = PeriodToInterval(c.text, c.separator);
            ADD_FAILURE() << "text '" << c.text << "' expected a refusal, got " << got;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected) << "text '" << c.text << "'";
        }
    }
}
