#pragma once

#include "chart/ChartStyle.h"

#include <QColor>
#include <QFont>

QColor ColorOf(const Color& color);
Color ColorFrom(const QColor& color);

// Every font comes out sized in pixels (points taken at 96 dpi), so the chart keeps its
// proportions on any device it is painted on, printers included. Families missing here
// ("Arial", "MS Sans Serif") are left to Qt's substitution, which also falls back to a face
// with Chinese glyphs for the titles.
QFont FontOf(const FontSpec& spec);
