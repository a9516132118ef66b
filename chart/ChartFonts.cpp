#include "chart/ChartFonts.h"

#include <QString>

#include <cmath>

QColor ColorOf(const Color& color) {
    return QColor(color.red, color.green, color.blue);
}

Color ColorFrom(const QColor& color) {
    return {color.red(), color.green(), color.blue()};
}

QFont FontOf(const FontSpec& spec) {
    QFont font(QString::fromStdString(spec.family));
    const int pixels = spec.unit == FontSpec::Unit::Points
                           ? static_cast<int>(std::lround(spec.size * 96.0 / 72.0))
                           : spec.size;
    font.setPixelSize(pixels > 0 ? pixels : 1);
    font.setBold(spec.bold);
    return font;
}
