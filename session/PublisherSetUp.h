#pragma once

#include "protocol/SensorType.h"
#include "publish/BacklogPace.h"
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
    QString certFile;        // the tool's own certificate and key, for mutual TLS
    QString keyFile;
    QString clientId; // empty: sensor-monitor-<host>-<port name>
    QString portName; // the sensor's port, as given: part of the default client id
    int qos = 1;
    double backlogRate = publish::kDefaultBacklogRate;
};

// The publisher asked for, or none. The credentials come from the file named or the
// environment; throws std::invalid_argument, naming the fault, when they or a TLS file cannot
// be used, so that nothing starts.
std::unique_ptr<publish::Publisher> MakePublisher(const PublishingAsked& asked,
                                                  protocol::SensorType sensor,
                                                  publish::Publisher::TroubleReport onTrouble);
