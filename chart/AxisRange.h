#pragma once

#include "chart/ChartAxis.h"

// Range changes made by the user (toolbar, mouse). They leave tracking alone: the caller
// pauses the axis first so the next point does not undo them.

// Multiplies the span by `factor` about the centre of the range.
void ZoomAboutCentre(Axis& axis, double factor);

// Moves the range by `delta` (in axis values), the span kept.
void ScrollBy(Axis& axis, double delta);

// Shows from .. to, in either order. An empty or non-finite range is refused (returns
// false): an axis with no span cannot map values to pixels.
bool ShowRange(Axis& axis, double from, double to);
