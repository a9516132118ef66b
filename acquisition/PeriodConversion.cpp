#include "acquisition/PeriodConversion.h"

#include "numbers/NumberText.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Written out rather than left to the floating-point environment's rounding mode.
long double RoundHalfToEven(long double value) {
    const long double whole = std::floor(value);
    const long double fraction = value - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
        return whole + 1.0L;
    return whole;
}

} // namespace

std::uint32_t PeriodToInterval(std::string_view periodText, char decimalSeparator) {
    const long double seconds = numbers::TextToFloat(periodText, decimalSeparator);
    const long double milliseconds = RoundHalfToEven(seconds * 1000.0L);
    // Negated so that a product that overflowed to infinity is rejected too.
    if (!(milliseconds >= 1.0L &&
          milliseconds <= static_cast<long double>(std::numeric_limits<std::uint32_t>::max())))
        throw std::runtime_error("周期 '" + std::string(periodText) +
                                 "' 无效：须在 0.001 到 4294967.295 秒之间");
    return static_cast<std::uint32_t>(milliseconds);
}
