#pragma once

class ChartModel;

// Turns the chart's stored layout into the live chart for the given sensor kind (1 distance,
// 2 temperature): title, Y range and title, a fresh X axis and two channels.
void SetUpLiveChart(ChartModel& chart, int sensorKind);

// The set-up is a fixed sequence of steps whose order matters (channel 0 exists before the
// X axis it is later bound to). Exposed one by one so the state between steps can be checked.
inline constexpr int LiveChartSetUpStepCount = 14;
void RunLiveChartSetUpStep(ChartModel& chart, int sensorKind, int step);
