#include "numbers/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

using numbers::FormatOneDecimal;
using numbers::TextToFloat;
using numbers::ToSingle;

namespace {

std::string notValid(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

// The conversion's outcome as one comparable text: the value or the error message.
std::string outcome(const std::string& text, char separator) {
    try {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.21Lg", TextToFloat(text, separator));
        return buf;
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

struct GrammarCase {
    std::string text;
    char separator;
    std::string expected; // "%.21Lg" of the value, or the error message
};

TEST(TextToFloat, FollowsTheGrammar) {
    const GrammarCase cases[] = {
        {"535.0", '.', "535"},
        {" 535.0 ", '.', "535"},
        {"   -534   ", '.', "-534"},
        {"+5", '.', "5"},
        {"5.", '.', "5"},
        {".5", '.', "0.5"},
        {".", '.', "0"},
        {"-0", '.', "-0"},
        {"1e3", '.', "1000"},
        {"1E3", '.', "1000"},
        {"2.5e-1", '.', "0.25"},
        {"1e+2", '.', "100"},
        {"1e", '.', "1"},
        {"1e+", '.', "1"},
        {"1E- ", '.', "1"},
        {"535,0", ',', "535"},
        {"000000000000000000000000001.5", '.', "1.5"},
        {"12345678901", '.', "12345678901"},
        {"1e-5000", '.', "0"},
        {"0." + std::string(5000, '0') + "1", '.', "0"},
        {"", '.', notValid("")},
        {"   ", '.', notValid("   ")},
        {"\t5", '.', notValid("\t5")},
        {"5\t", '.', notValid("5\t")},
        {"5.0.0", '.', notValid("5.0.0")},
        {"5,0", '.', notValid("5,0")},
        {"535.0", ',', notValid("535.0")},
        {"535.0,extra", '.', notValid("535.0,extra")},
        {"1,5,0", ',', notValid("1,5,0")},
        {"+", '.', notValid("+")},
        {"-", '.', notValid("-")},
        {"+-5", '.', notValid("+-5")},
        {"- 5", '.', notValid("- 5")},
        {"5 e3", '.', notValid("5 e3")},
        {"e5", '.', notValid("e5")},
        {"1e3.0", '.', notValid("1e3.0")},
        {"0x10", '.', notValid("0x10")},
        {"inf", '.', notValid("inf")},
        {"nan", '.', notValid("nan")},
        {"1e5000", '.', notValid("1e5000")},
        {"1" + std::string(5000, '0'), '.', notValid("1" + std::string(5000, '0'))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.text, c.separator), c.expected)
            << "text '" << c.text.substr(0, 40) << "' separator '" << c.separator << "'";
}

// Short texts take an exact shortcut; it must agree with a full conversion.
TEST(TextToFloat, AgreesWithAFullConversion) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 22);
        std::string mantissa;
        for (int d = 0; d < digits; ++d)
            mantissa += static_cast<char>('0' + random() % 10);
        const auto point = static_cast<std::size_t>(random() % (mantissa.size() + 1));
        mantissa.insert(point, 1, '.');
        const int exponent = static_cast<int>(random() % 81) - 40;
        const std::string text = mantissa + "e" + std::to_string(exponent);
        const long double expected = std::strtold(text.c_str(), nullptr);
        ASSERT_EQ(TextToFloat(text, '.'), expected) << text;
    }
}

TEST(ToSingle, RoundsToNearestAndFailsBeyondFloatRange) {
    EXPECT_EQ(ToSingle(535.0L), 535.0f);
    EXPECT_EQ(ToSingle(0.1L), 0.1f);
    EXPECT_EQ(ToSingle(TextToFloat("20.1", '.')), 20.1f);
    EXPECT_EQ(ToSingle(FLT_MAX), FLT_MAX);
    // Just below halfway to the next power: still rounds down to the largest float.
    EXPECT_EQ(ToSingle(3.40282356e38L), FLT_MAX);
    EXPECT_EQ(ToSingle(1e-50L), 0.0f);
    for (const long double tooLarge : {3.5e38L, -3.5e38L, 1e4000L}) {
        try {
            ToSingle(tooLarge);
            ADD_FAILURE() << "no overflow for " << static_cast<double>(tooLarge);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
}

struct FormatCase {
    double value;
    char separator;
    std::string expected;
};

TEST(FormatOneDecimal, RoundsHalvesAwayFromZeroOnEighteenDigits) {
    const FormatCase cases[] = {
        {535, '.', "535.0"},
        {-534, '.', "-534.0"},
        {static_cast<double>(20.1f), '.', "20.1"},
        {0.25, '.', "0.3"}, // printf gives 0.2
        {-0.25, '.', "-0.3"},
        {static_cast<double>(-0.05f), '.', "-0.1"},
        {0.05, '.', "0.1"},
        {0.45, '.', "0.5"},
        {0.15, '.', "0.1"}, // 0.1499999999...
        {1.45, '.', "1.4"},
        {0.5, '.', "0.5"},
        {0.04, '.', "0.0"},
        {-0.04, '.', "0.0"},
        {0.0, '.', "0.0"},
        {-0.0, '.', "0.0"},
        {5e-324, '.', "0.0"},
        {9.96, '.', "10.0"},
        {99.95, '.', "100.0"},
        {-99.95, '.', "-100.0"},
        {1234567890123456.25, '.', "1234567890123456.3"}, // an exact half
        {1e23, '.', "99999999999999991600000.0"},         // digits past the 18th are zeros
        {FLT_MAX, '.', "340282346638528860000000000000000000000.0"},
        {535, ',', "535,0"},
        {-0.25, ',', "-0,3"},
        {NAN, '.', "NAN"},
        {INFINITY, '.', "INF"},
        {-INFINITY, '.', "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOneDecimal(c.value, c.separator), c.expected)
            << "value " << c.value << " separator '" << c.separator << "'";
}

} // namespace
