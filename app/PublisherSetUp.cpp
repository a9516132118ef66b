#include "app/PublisherSetUp.h"

std::unique_ptr<publish::Publisher> MakePublisher(const CommandLine& options,
                                                  protocol::SensorType sensor,
                                                  publish::Publisher::TroubleReport onTrouble) {
    if (!options.broker) return nullptr;
    publish::PublisherOptions settings;
    settings.broker = *options.broker;
    settings.credentials = publish::ResolveCredentials(
        options.credentialsFile.isEmpty()
            ? std::nullopt
            : std::optional<std::string>(options.credentialsFile.toStdString()));
    settings.caFile = options.caFile.toStdString();
    settings.sensor = sensor;
    return std::make_unique<publish::Publisher>(std::move(settings), std::move(onTrouble));
}
