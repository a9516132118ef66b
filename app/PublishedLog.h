#pragma once

#include "acquisition/ReadingTargets.h"
#include "publish/Publisher.h"

#include <functional>
#include <optional>

// The log as a reading reaches it, with every reading that reaches it also published to a
// broker once one is given. `secondValue` gives the temperature sensor's second reading where
// it is shown; nothing for the distance sensor.
class PublishedLog final : public LogTarget {
public:
    using SecondValue = std::function<std::optional<float>()>;

    explicit PublishedLog(LogTarget& log, SecondValue secondValue = {})
        : log_(log), secondValue_(std::move(secondValue)) {}

    void publishTo(publish::Publisher* publisher) { publisher_ = publisher; }

    void appendLogLine(float value) override {
        log_.appendLogLine(value);
        if (publisher_) publisher_->publish(value, secondValue_ ? secondValue_() : std::nullopt);
    }

private:
    LogTarget& log_;
    SecondValue secondValue_;
    publish::Publisher* publisher_ = nullptr;
};
