#include "numbers/NumberText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace numbers {
namespace {

constexpr int kLongDoubleDigits = std::numeric_limits<long double>::digits;

// Largest p for which 10^p is exact in a long double: 5^p must fit its mantissa
// (and a 64-bit integer, to compute it here).
constexpr int largestExactPowerOfTen() {
    int p = 0;
    std::uint64_t fives = 1;
    while (p < 27 && std::bit_width(fives * 5) <= kLongDoubleDigits) {
        fives *= 5;
        ++p;
    }
    return p;
}
constexpr int kExactPowers = largestExactPowerOfTen();

constexpr std::array<long double, kExactPowers + 1> exactPowersOfTen() {
    std::array<long double, kExactPowers + 1> powers{};
    long double power = 1;
    for (long double& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}
constexpr auto kPowersOfTen = exactPowersOfTen();

constexpr std::uint64_t kLargestExactMantissa = kLongDoubleDigits >= 64
                                                    ? std::numeric_limits<std::uint64_t>::max()
                                                    : (std::uint64_t{1} << kLongDoubleDigits) - 1;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number already checked against the grammar, in pieces.
struct DecimalText {
    std::string_view integerDigits;
    std::string_view fractionDigits;
    long exponent = 0;
};

// Both operands exact and a single rounding: the same result as a full conversion,
// without one for the short values that logs are made of.
bool convertExactly(const DecimalText& number, long double& value) {
    std::uint64_t mantissa = 0;
    int significantDigits = 0;
    for (const std::string_view digits : {number.integerDigits, number.fractionDigits}) {
        for (const char c : digits) {
            if (significantDigits == 0 && c == '0') continue;
            if (significantDigits == std::numeric_limits<std::uint64_t>::digits10) return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++significantDigits;
        }
    }
    const long scale = number.exponent - static_cast<long>(number.fractionDigits.size());
    if (mantissa == 0) {
        value = 0;
        return true;
    }
    if (mantissa > kLargestExactMantissa || scale > kExactPowers || scale < -kExactPowers)
        return false;
    const auto m = static_cast<long double>(mantissa);
    value = scale < 0 ? m / kPowersOfTen[static_cast<std::size_t>(-scale)]
                      : m * kPowersOfTen[static_cast<std::size_t>(scale)];
    return true;
}

// The decimal order of magnitude of the leading nonzero digit, to tell a number too
// large for a long double from one too small.
long orderOfMagnitude(const DecimalText& number) {
    const std::size_t firstInteger = number.integerDigits.find_first_not_of('0');
    if (firstInteger != std::string_view::npos)
        return number.exponent + static_cast<long>(number.integerDigits.size() - firstInteger) - 1;
    const std::size_t firstFraction = number.fractionDigits.find_first_not_of('0');
    return number.exponent - static_cast<long>(firstFraction) - 1;
}

long double convert(const DecimalText& number, std::string_view text) {
    long double value = 0;
    if (convertExactly(number, value)) return value;

    // from_chars reads the neutral form whatever the C locale says.
    std::string neutral(number.integerDigits);
    neutral += '.';
    neutral += number.fractionDigits;
    neutral += 'e';
    neutral += std::to_string(number.exponent);
    if (number.integerDigits.empty()) neutral.insert(neutral.begin(), '0');
    const char* end = neutral.data() + neutral.size();
    const auto result = std::from_chars(neutral.data(), end, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (orderOfMagnitude(number) > 0) ThrowNotAValidFloat(text);
        return 0; // too small to hold: it is zero at any precision the log uses
    }
    if (result.ec != std::errc() || result.ptr != end) ThrowNotAValidFloat(text);
    return value;
}

} // namespace

long double TextToFloat(std::string_view text, char decimalSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto skipSpaces = [&] {
        while (i < n && text[i] == ' ')
            ++i;
    };
    const auto digitRun = [&] {
        const std::size_t begin = i;
        while (i < n && isDigit(text[i]))
            ++i;
        return text.substr(begin, i - begin);
    };

    skipSpaces();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    DecimalText number;
    number.integerDigits = digitRun();
    bool sawSeparator = false;
    if (i < n && text[i] == decimalSeparator) {
        sawSeparator = true;
        ++i;
        number.fractionDigits = digitRun();
    }
    if (number.integerDigits.empty() && !sawSeparator) ThrowNotAValidFloat(text);

    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        // Saturates far beyond any long double, so a long run of digits cannot overflow.
        for (const char c : digitRun())
            if (number.exponent < 1'000'000) number.exponent = number.exponent * 10 + (c - '0');
        if (negativeExponent) number.exponent = -number.exponent;
    }
    skipSpaces();
    if (i != n) ThrowNotAValidFloat(text);

    const long double magnitude = convert(number, text);
    return negative ? -magnitude : magnitude;
}

float ToSingle(long double value) {
    const auto rounded = static_cast<float>(value);
    if (std::isinf(rounded) && std::isfinite(value))
        throw std::runtime_error("Floating point overflow");
    return rounded;
}

void ThrowNotAValidFloat(std::string_view text) {
    throw std::runtime_error("'" + std::string(text) + "' is not a valid floating point value");
}

std::string RoundedDigits(double magnitude, int decimals) {
    constexpr int kSignificant = 18;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, kSignificant - 1);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    // d.ddddddddddddddddde±x
    std::string significant(1, scientific[0]);
    significant += scientific.substr(2, kSignificant - 1);
    std::string_view exponentText = scientific.substr(scientific.find('e') + 1);
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // How many leading digits of `significant` reach down to the last decimal kept.
    const int keep = exponent + 1 + decimals;
    std::string digits;
    if (keep > 0) {
        digits = significant.substr(0, static_cast<std::size_t>(std::min(keep, kSignificant)));
        digits.resize(static_cast<std::size_t>(keep), '0');
    }
    if (keep >= 0 && keep < kSignificant && significant[static_cast<std::size_t>(keep)] >= '5') {
        auto pos = digits.rbegin();
        while (pos != digits.rend() && *pos == '9')
            *pos++ = '0';
        if (pos == digits.rend())
            digits.insert(digits.begin(), '1');
        else
            ++*pos;
    }
    const auto atLeast = static_cast<std::size_t>(decimals + 1); // "0.x" keeps its zero
    if (digits.size() < atLeast) digits.insert(0, atLeast - digits.size(), '0');
    return digits;
}

std::string FormatOneDecimal(double value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

    const std::string tenths = RoundedDigits(std::fabs(value), 1);
    std::string text;
    if (value < 0 && tenths.find_first_not_of('0') != std::string::npos) text += '-';
    text.append(tenths, 0, tenths.size() - 1);
    text += decimalSeparator;
    text += tenths.back();
    return text;
}

} // namespace numbers
