#pragma once

#include <cstdint>
#include <string_view>

// Turns the period typed in seconds into the acquisition timer's interval in
// milliseconds: seconds x 1000, an exact half rounded to the even neighbour.
// A text that is not a number throws std::runtime_error
// "'<text>' is not a valid floating point value". A number that gives no whole
// millisecond above 0, or more than 32 bits can hold, throws std::runtime_error
// "周期 '<text>' 无效：须在 0.001 到 4294967.295 秒之间": a timer that never ticks, or
// one that ticks at a wrapped-around rate, is never what the operator asked for.
std::uint32_t PeriodToInterval(std::string_view periodText, char decimalSeparator);
