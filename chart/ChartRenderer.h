#pragma once

#include "chart/ChartLayout.h"

class ChartModel;
class QPainter;

// Draws the whole chart as laid out, except the toolbar's buttons: the same code serves the
// screen, pictures, the clipboard and the printer.
void PaintChart(QPainter& painter, const ChartModel& chart, const ChartLayout& layout);
