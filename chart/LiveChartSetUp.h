#pragma once

#include "protocol/SensorType.h"

#include <array>

class ChartModel;

// Turns the chart's stored layout into the live chart for the sensor: title, Y range and
// title, a fresh X axis and two channels.
void SetUpLiveChart(ChartModel& chart, protocol::SensorType sensor);

// The set-up is a fixed sequence of steps whose order matters (channel 0 exists before the
// X axis it is later bound to). Listed in that order, so the state between steps can be
// checked.
using LiveChartSetUpStep = void (*)(ChartModel& chart, protocol::SensorType sensor);
extern const std::array<LiveChartSetUpStep, 14> kLiveChartSetUpSteps;
