#pragma once

#include "acquisition/ReadingSinks.h"
#include "publish/Publisher.h"

// Readings on their way to a broker, once a publisher is given: the first value, the second
// where the operator would see one, and the moment the reading was taken.
class PublishSink final : public ReadingSink {
public:
    void publishTo(publish::Publisher* publisher) { publisher_ = publisher; }
    void take(const Reading& reading) override;

private:
    publish::Publisher* publisher_ = nullptr;
};
