#pragma once

#include "chart/ChartAxis.h"

// An axis follows the values it is given while its tracking is on. Returns true when the
// visible range changed, so the caller knows to redraw.
bool TrackValue(Axis& axis, double value);

// Switching tracking off keeps the range as it is and saves it; switching it on puts the
// saved range back, which undoes any scrolling and zooming done in between. Neither does
// anything when tracking already is in that state, so a second pause cannot overwrite the
// range saved by the first. ResumeTracking returns true when the range changed.
void PauseTracking(Axis& axis);
bool ResumeTracking(Axis& axis);
