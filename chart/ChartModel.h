#pragma once

#include "chart/ChartAxis.h"
#include "chart/ChartChannel.h"
#include "chart/ChartStyle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The chart's frame: what stays the same whatever the axes and channels are.
struct ChartLook {
    FontSpec titleFont{"Arial", 19, FontSpec::Unit::Pixels, true};
    FontSpec legendFont{"MS Sans Serif", 11, FontSpec::Unit::Pixels, false};
    Color gradientTop = colors::Blue;
    Color gradientBottom = colors::Black;
    int outerMargin = 5;

    friend bool operator==(const ChartLook&, const ChartLook&) = default;
};

// Grid lines follow the major ticks of the axes they are bound to by name.
struct ChartGrid {
    std::string xAxisName = "X-Axis 1";
    std::string yAxisName = "Y-Axis 1";
    Color color = colors::Grid;

    friend bool operator==(const ChartGrid&, const ChartGrid&) = default;
};

// Reads the channel it is bound to by name at an X position.
struct DataCursor {
    std::string channelName = "Channel 1";
    bool visible = false;
    double x = 0;
};

// Everything a chart shows, with no drawing in it. Axes and channels sit in lists addressed
// by index from 0. Freshly constructed it holds the stored layout the window starts with:
// "Y-Axis 1", "X-Axis 1" and "Channel 1" bound to both.
class ChartModel {
public:
    // Point indices are handed to painting code that counts in int.
    static constexpr std::size_t LargestPointCount = std::numeric_limits<std::int32_t>::max();

    ChartModel();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    ChartLook& look() { return look_; }
    const ChartLook& look() const { return look_; }
    ChartGrid& grid() { return grid_; }
    const ChartGrid& grid() const { return grid_; }
    DataCursor& cursor() { return cursor_; }
    const DataCursor& cursor() const { return cursor_; }

    int xAxisCount() const { return static_cast<int>(xAxes_.size()); }
    int yAxisCount() const { return static_cast<int>(yAxes_.size()); }
    int channelCount() const { return static_cast<int>(channels_.size()); }
    Axis& xAxis(int index) { return xAxes_.at(index); }
    const Axis& xAxis(int index) const { return xAxes_.at(index); }
    Axis& yAxis(int index) { return yAxes_.at(index); }
    const Axis& yAxis(int index) const { return yAxes_.at(index); }
    Channel& channel(int index) { return channels_.at(index); }
    const Channel& channel(int index) const { return channels_.at(index); }

    // Each returns the new object's index. A new channel binds to the first X and Y axes
    // that exist at that moment; where there is none it has no axis on that side.
    int addXAxis();
    int addYAxis();
    int addChannel();
    void removeAllXAxes();
    void removeAllChannels();

    // Binding by name: nullptr when no axis or channel has that name (an empty name never
    // matches).
    Axis* findXAxis(std::string_view name);
    const Axis* findXAxis(std::string_view name) const;
    Axis* findYAxis(std::string_view name);
    const Axis* findYAxis(std::string_view name) const;
    const Channel* findChannel(std::string_view name) const;

    // Appends the point and lets the channel's axes track it. Throws
    // std::runtime_error("Exceed Maximum List Size") when the channel already holds the
    // largest number of points, and then changes nothing.
    void addPoint(int channel, double x, double y);
    // Appends the points (firstX, ys[0]), (firstX + 1, ys[1]), ... as addPoint would, one after
    // another with the same tracking, and asks for one redraw at the end: a replotted log's
    // samples in one call. When the channel is full it throws as addPoint, after the points
    // that fit; those stay.
    void addPoints(int channel, double firstX, std::span<const float> ys);
    void setPointLimit(std::size_t limit) { pointLimit_ = limit; }

    // The toolbar's range commands; all of them act on every axis.
    void pauseAll();
    void resumeAll();
    void zoomAll(double spanFactor);

    // Called after every change made through this class's operations, so a view can mark
    // itself for redrawing. Direct edits of an axis or channel do not call it.
    void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }
    void notifyChanged() const;

private:
    template <typename Each> void forEachAxis(Each each);
    // The axes a channel's points move while their tracking is on.
    struct TrackedAxes {
        Axis* x;
        Axis* y;
    };
    TrackedAxes trackedAxes(const Channel& target);
    void appendTracked(Channel& target, double x, double y, const TrackedAxes& axes);

    std::string title_;
    ChartLook look_;
    ChartGrid grid_;
    DataCursor cursor_;
    std::vector<Axis> xAxes_;
    std::vector<Axis> yAxes_;
    std::vector<Channel> channels_;
    std::size_t pointLimit_ = LargestPointCount;
    std::function<void()> listener_;
};
