#pragma once

#include <string>

// Colours and fonts as the chart model stores them; the model stays free of any toolkit.

struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;

    friend bool operator==(const Color&, const Color&) = default;
};

namespace colors {
inline constexpr Color White{255, 255, 255};
inline constexpr Color Black{0, 0, 0};
inline constexpr Color Red{255, 0, 0};
inline constexpr Color Yellow{255, 255, 0};
inline constexpr Color Blue{0, 0, 255};
inline constexpr Color Grid{27, 27, 27};
} // namespace colors

struct FontSpec {
    enum class Unit { Pixels, Points };

    std::string family;
    int size = 11;
    Unit unit = Unit::Pixels;
    bool bold = false;
    Color color = colors::White;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};
