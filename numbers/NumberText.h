#pragma once

#include <string>
#include <string_view>

namespace numbers {

// Reads a number typed by a person: spaces, an optional sign, digits with an
// optional `decimalSeparator` and fraction (a digit or the separator at least), an
// optional exponent ("E" or "e", optional sign, digits, possibly none), spaces,
// nothing else. Converted at extended precision: too small a number gives 0. Throws
// std::runtime_error "'<text>' is not a valid floating point value" for anything
// else, and for a number beyond even the extended range.
long double TextToFloat(std::string_view text, char decimalSeparator);

// Rounds to the nearest 32-bit float; throws "Floating point overflow" beyond its range.
float ToSingle(long double value);

// Throws std::runtime_error "'<text>' is not a valid floating point value".
[[noreturn]] void ThrowNotAValidFloat(std::string_view text);

// The one rounding rule of the program's numbers: the magnitude's 18-significant-digit
// decimal expansion rounded half away from zero to `decimals` places. The digits come
// without a separator, at least `decimals` + 1 of them (0.05 to one place gives "01").
std::string RoundedDigits(double magnitude, int decimals);

// Fixed point with exactly one decimal, rounded by RoundedDigits (so 0.25 gives 0.3,
// where printf gives 0.2).
std::string FormatOneDecimal(double value, char decimalSeparator);

} // namespace numbers
