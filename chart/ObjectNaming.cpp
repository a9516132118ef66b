#include "chart/ObjectNaming.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

std::optional<unsigned long long> NumberOfKind(std::string_view kind, std::string_view name) {
    if (name.size() <= kind.size() + 1 || name.substr(0, kind.size()) != kind ||
        name[kind.size()] != ' ')
        return std::nullopt;
    const std::string_view digits = name.substr(kind.size() + 1);
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

} // namespace

std::string NextObjectName(std::string_view kind, const std::vector<std::string>& existingNames) {
    unsigned long long highest = 0;
    for (const std::string& name : existingNames) {
        if (const auto number = NumberOfKind(kind, name)) highest = std::max(highest, *number);
    }
    return std::string(kind) + ' ' + std::to_string(highest + 1);
}
