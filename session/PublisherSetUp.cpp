#include "session/PublisherSetUp.h"

std::unique_ptr<publish::Publisher> MakePublisher(const PublishingAsked& asked,
                                                  protocol::SensorType sensor,
                                                  publish::Publisher::TroubleReport onTrouble) {
    if (!asked.broker) return nullptr;
    publish::PublisherOptions settings;
    settings.broker = *asked.broker;
    settings.credentials = publish::ResolveCredentials(
        asked.credentialsFile.isEmpty()
            ? std::nullopt
            : std::optional<std::string>(asked.credentialsFile.toStdString()));
    settings.caFile = asked.caFile.toStdString();
    settings.sensor = sensor;
    return std::make_unique<publish::Publisher>(std::move(settings), std::move(onTrouble));
}
