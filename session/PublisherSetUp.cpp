/*
 * Builds publisher options from what the command line asked for and hands them, with the trouble
 * callback, to a new publisher. Without a broker there is no publisher.
 */
#include "session/PublisherSetUp.h"

#include "publish/ClientId.h"

#include <QSysInfo>

std::unique_ptr<publish::Publisher> MakePublisher(const PublishingAsked& asked,
                                                  protocol::SensorType sensor,
                                                  publish::Publisher::TroubleReport onTrouble) {
    if (!asked.broker) return nullptr;
    publish::PublisherOptions settings;
    settings.broker = *asked.broker;
    // An empty file name passes nullopt, so ResolveCredentials falls back to the environment.
    settings.credentials = publish::ResolveCredentials(
        asked.credentialsFile.isEmpty()
            ? std::nullopt
            : std::optional<std::string>(asked.credentialsFile.toStdString()));
    settings.tls = {asked.caFile.toStdString(), asked.certFile.toStdString(),
                    asked.keyFile.toStdString()};
    settings.sensor = sensor;
    // An empty client id is replaced by a default built from this machine's host name and the
    // sensor's port name.
    settings.clientId = asked.clientId.isEmpty()
                            ? publish::DefaultClientId(QSysInfo::machineHostName().toStdString(),
                                                       asked.portName.toStdString())
                            : asked.clientId.toStdString();
    settings.qos = asked.qos;
    settings.backlogRate = asked.backlogRate;
    return std::make_unique<publish::Publisher>(std::move(settings), std::move(onTrouble));
}
