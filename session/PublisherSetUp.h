#pragma once

#include "protocol/SensorType.h"
#include "publish/BrokerAddress.h"
#include "publish/Publisher.h"

#include <QString>

#include <memory>
#include <optional>

// What a run is asked to publish to, as the command line gives it.
struct PublishingAsked {
    std::optional<publish::BrokerAddress> broker; // none: nothing is published
    QString credentialsFile; // the broker's user and password, instead of the environment
    QString caFile;          // the CA certificates the broker is verified against
};

// The publisher asked for, or none. The credentials come from the file named or the
// environment; throws std::invalid_argument, naming the fault, when they or the CA file cannot
// be used, so that nothing starts.
std::unique_ptr<publish::Publisher> MakePublisher(const PublishingAsked& asked,
                                                  protocol::SensorType sensor,
                                                  publish::Publisher::TroubleReport onTrouble);
