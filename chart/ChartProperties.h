#pragma once

#include "chart/ChartStyle.h"

#include <string>
#include <vector>

class ChartModel;

// What the properties dialog lets the user change, as a plain value: the dialog edits a
// copy and hands it back, and the chart applies it in one go.
struct AxisProperties {
    std::string name; // shown, not editable: bindings depend on it
    std::string title;
    bool titleVisible = false;
    double min = 0;
    double max = 100;
    Color labelColor;

    friend bool operator==(const AxisProperties&, const AxisProperties&) = default;
};

struct ChannelProperties {
    std::string name;
    std::string title;
    Color color;
    int lineWidth = 1;
    bool visible = true;
    bool inLegend = true;

    friend bool operator==(const ChannelProperties&, const ChannelProperties&) = default;
};

struct ChartProperties {
    std::string title;
    std::vector<AxisProperties> xAxes;
    std::vector<AxisProperties> yAxes;
    std::vector<ChannelProperties> channels;

    friend bool operator==(const ChartProperties&, const ChartProperties&) = default;
};

ChartProperties PropertiesOf(const ChartModel& chart);

// Applies what the user changed: the fields where `edited` differs from `shown`, the copy
// the dialog was opened with. The chart goes on meanwhile (readings keep coming while a
// dialog is open), so a field left alone keeps whatever the chart did with it since: an
// unchanged range in particular does not wind a tracking axis back.
//
// Objects are matched by index. An axis whose range was changed is paused, as after a
// scroll or zoom by hand, so the next point does not take the new range away; an empty or
// reversed range is ignored. Line widths below 1 count as 1.
void ApplyProperties(ChartModel& chart, const ChartProperties& shown,
                     const ChartProperties& edited);
