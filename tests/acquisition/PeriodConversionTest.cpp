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

// Not a number, no whole millisecond above 0, or more than 32 bits of them: the
// same refusal, with the text as typed.
TEST(PeriodToInterval, Refusals) {
    struct Case {
        std::string text;
        char separator;
    };
    const std::vector<Case> cases = {
        {"abc", '.'},   {"", '.'},       {"0", '.'},   {"-0", '.'},
        {"-1", '.'},    {"0.0005", '.'}, {"1.5", ','}, {"4294967.2955", '.'},
        {"1e300", '.'}, {"1e4931", '.'}, {"1 s", '.'}, {"1e999999", '.'},
    };
    for (const Case& c : cases) {
        try {
            const std::uint32_t got = PeriodToInterval(c.text, c.separator);
            ADD_FAILURE() << "text '" << c.text << "' expected a refusal, got " << got;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "'" + c.text + "' is not a valid floating point value")
                << "text '" << c.text << "'";
        }
    }
}
