#pragma once

#include "chart/ChartTools.h"

#include <QIcon>

// The toolbar's pictures, drawn here rather than shipped as files. Light strokes, since the
// buttons sit on the chart's dark gradient.
QIcon ChartToolIcon(ChartTool tool);
