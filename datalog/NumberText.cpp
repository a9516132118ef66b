#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace datalog {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void notANumber(std::string_view text)
{
    throw std::runtime_error("'" + std::string(text) + "' is not a valid floating point value");
}

} // namespace

long double TextToFloat(std::string_view text, char decimalSeparator)
{
    // Rebuilt in the neutral form that from_chars reads, independent of any C locale.
    std::string neutral;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipSpaces = [&] {
        while (i < n && text[i] == ' ')
            ++i;
    };

    skipSpaces();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    std::size_t mantissaDigits = 0;
    bool sawSeparator = false;
    while (i < n && isDigit(text[i])) {
        neutral += text[i++];
        ++mantissaDigits;
    }
    if (neutral.empty())
        neutral = "0";
    if (i < n && text[i] == decimalSeparator) {
        sawSeparator = true;
        neutral += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            neutral += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0 && !sawSeparator)
        notANumber(text);

    bool negativeExponent = false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        std::string exponent;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            exponent += text[i++];
        }
        std::size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            exponent += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits > 0)
            neutral += 'e' + exponent;
    }
    skipSpaces();
    if (i != n)
        notANumber(text);

    if (neutral.back() == '.')
        neutral += '0';
    long double value = 0;
    const auto [end, error] = std::from_chars(neutral.data(), neutral.data() + neutral.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (!negativeExponent)
            notANumber(text);
        value = 0; // too small to hold: zero
    } else if (error != std::errc() || end != neutral.data() + neutral.size()) {
        notANumber(text);
    }
    return negative ? -value : value;
}

float ToSingle(long double value)
{
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        const float rounded = static_cast<float>(value);
        if (std::isinf(rounded))
            throw std::runtime_error("Floating point overflow");
        return rounded;
    }
    return static_cast<float>(value);
}

std::string FormatOneDecimal(double value, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // 18 significant digits: d.ddddddddddddddddde±x
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                      std::chars_format::scientific, 17);
    const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    std::string digits;
    digits += sci[0];
    digits += sci.substr(2, 17);
    std::string_view exponentText = sci.substr(sci.find('e') + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // The digits, as an integer count of tenths: the first `keep` digits of `digits`.
    const int keep = exponent + 2;
    std::string tenths;
    if (keep > 0) {
        tenths = digits.substr(0, static_cast<std::size_t>(std::min<int>(keep, 18)));
        while (static_cast<int>(tenths.size()) < keep)
            tenths += '0';
    }
    const bool roundUp = keep >= 0 && keep < 18 && digits[static_cast<std::size_t>(keep)] >= '5';
    if (tenths.empty())
        tenths = "0";
    if (roundUp) {
        int pos = static_cast<int>(tenths.size()) - 1;
        while (pos >= 0 && tenths[static_cast<std::size_t>(pos)] == '9')
            tenths[static_cast<std::size_t>(pos--)] = '0';
        if (pos < 0)
            tenths.insert(tenths.begin(), '1');
        else
            ++tenths[static_cast<std::size_t>(pos)];
    }
    if (tenths.size() < 2)
        tenths.insert(tenths.begin(), '0');

    std::string text;
    if (value < 0 && tenths.find_first_not_of('0') != std::string::npos)
        text += '-';
    text.append(tenths, 0, tenths.size() - 1);
    text += decimalSeparator;
    text += tenths.back();
    return text;
}

} // namespace datalog
