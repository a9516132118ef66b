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
    // Nothing in between can rename or remove an axis: they are found once, not per point.
    const TrackedAxes axes = trackedAxes(target);
    std::size_t added = 0;
    try {
        for (const float y : ys) {
            appendTracked(target, firstX + static_cast<double>(added), static_cast<double>(y),
                          axes);
            ++added;
        }
    } catch (...) {
        if (added > 0) notifyChanged();
        throw;
    }
    if (added > 0) notifyChanged();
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
