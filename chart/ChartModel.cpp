#include "chart/ChartModel.h"

#include "chart/AxisRange.h"
#include "chart/AxisTracking.h"
#include "chart/ObjectNaming.h"

#include <new>
#include <stdexcept>

namespace {

template <typename T> std::vector<std::string> NamesOf(const std::vector<T>& objects) {
    std::vector<std::string> names;
    names.reserve(objects.size());
    for (const T& object : objects)
        names.push_back(object.name);
    return names;
}

template <typename Objects>
auto FindByName(Objects& objects, std::string_view name) -> decltype(&objects.front()) {
    if (name.empty()) return nullptr;
    for (auto& object : objects) {
        if (object.name == name) return &object;
    }
    return nullptr;
}

} // namespace

ChartModel::ChartModel() {
    addYAxis();
    addXAxis();
    addChannel();
}

void ChartModel::setTitle(std::string title) {
    title_ = std::move(title);
    notifyChanged();
}

int ChartModel::addXAxis() {
    xAxes_.push_back(NewXAxis(NextObjectName("X-Axis", NamesOf(xAxes_))));
    notifyChanged();
    return xAxisCount() - 1;
}

int ChartModel::addYAxis() {
    yAxes_.push_back(NewYAxis(NextObjectName("Y-Axis", NamesOf(yAxes_))));
    notifyChanged();
    return yAxisCount() - 1;
}

int ChartModel::addChannel() {
    channels_.push_back(NewChannel(NextObjectName("Channel", NamesOf(channels_)),
                                   xAxes_.empty() ? std::string() : xAxes_.front().name,
                                   yAxes_.empty() ? std::string() : yAxes_.front().name));
    notifyChanged();
    return channelCount() - 1;
}

void ChartModel::removeAllXAxes() {
    xAxes_.clear();
    notifyChanged();
}

void ChartModel::removeAllChannels() {
    channels_.clear();
    notifyChanged();
}

Axis* ChartModel::findXAxis(std::string_view name) {
    return FindByName(xAxes_, name);
}

const Axis* ChartModel::findXAxis(std::string_view name) const {
    return FindByName(xAxes_, name);
}

Axis* ChartModel::findYAxis(std::string_view name) {
    return FindByName(yAxes_, name);
}

const Axis* ChartModel::findYAxis(std::string_view name) const {
    return FindByName(yAxes_, name);
}

const Channel* ChartModel::findChannel(std::string_view name) const {
    return FindByName(channels_, name);
}

void ChartModel::addPoint(int channelIndex, double x, double y) {
    Channel& target = channel(channelIndex);
    appendTracked(target, x, y, trackedAxes(target));
    notifyChanged();
}

void ChartModel::addPoints(int channelIndex, double firstX, std::span<const float> ys) {
    Channel& target = channel(channelIndex);
    PointSeries& points = target.points;
    const std::size_t before = points.size();
    const std::size_t room = before < pointLimit_ ? pointLimit_ - before : 0;
    const std::span<const float> fitting = ys.first(std::min(room, ys.size()));
    // The axes follow every point added, as each addPoint would have them follow it, also
    // those added before the series ran out of memory.
    const auto trackAdded = [&] {
        const TrackedAxes axes = trackedAxes(target);
        const std::size_t added = points.size() - before;
        for (std::size_t i = 0; i < added; ++i) {
            if (axes.x) TrackValue(*axes.x, firstX + static_cast<double>(i));
            if (axes.y) TrackValue(*axes.y, static_cast<double>(fitting[i]));
        }
        if (added > 0) notifyChanged();
    };
    try {
        points.appendSamples(firstX, fitting);
    } catch (const std::bad_alloc&) {
        trackAdded();
        throw std::runtime_error("Exceed Maximum List Size");
    }
    trackAdded();
    if (fitting.size() < ys.size()) throw std::runtime_error("Exceed Maximum List Size");
}

ChartModel::TrackedAxes ChartModel::trackedAxes(const Channel& target) {
    return {target.drivesXTracking ? findXAxis(target.xAxisName) : nullptr,
            target.drivesYTracking ? findYAxis(target.yAxisName) : nullptr};
}

void ChartModel::appendTracked(Channel& target, double x, double y, const TrackedAxes& axes) {
    if (target.points.size() >= pointLimit_) throw std::runtime_error("Exceed Maximum List Size");
    try {
        target.points.append(x, y);
    } catch (const std::bad_alloc&) {
        // Out of memory is this list's largest size too; the series is left unchanged.
        throw std::runtime_error("Exceed Maximum List Size");
    }
    if (axes.x) TrackValue(*axes.x, x);
    if (axes.y) TrackValue(*axes.y, y);
}

template <typename Each> void ChartModel::forEachAxis(Each each) {
    for (Axis& axis : xAxes_)
        each(axis);
    for (Axis& axis : yAxes_)
        each(axis);
}

void ChartModel::pauseAll() {
    forEachAxis([](Axis& axis) { PauseTracking(axis); });
    notifyChanged();
}

void ChartModel::resumeAll() {
    forEachAxis([](Axis& axis) { ResumeTracking(axis); });
    notifyChanged();
}

void ChartModel::zoomAll(double spanFactor) {
    forEachAxis([spanFactor](Axis& axis) {
        PauseTracking(axis);
        ZoomAboutCentre(axis, spanFactor);
    });
    notifyChanged();
}

void ChartModel::notifyChanged() const {
    if (listener_) listener_();
}
