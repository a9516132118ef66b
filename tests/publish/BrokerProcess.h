#pragma once

#include "tests/publish/TempFolder.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace publish_test {

// The files of a TLS listener: the CA that signed the broker's certificate, and that pair.
struct TlsFiles {
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};

struct BrokerSettings {
    bool persistence = false; // keep sessions and queued messages across a restart
    // Mosquitto's own limits on what it queues for a subscriber (1,000 messages), instead of
    // keeping everything for one that is away.
    bool stockQueues = false;
    bool requireClientCertificate = false; // with tls: mutual TLS
    std::optional<TlsFiles> tls;           // a TLS listener instead of a plain one
    std::optional<std::string> user;       // with password: the only one let in
    std::string password;
};

// The Debian broker (/usr/sbin/mosquitto) on a free port of 127.0.0.1, with its configuration,
// persistence and log in a temporary folder of its own. Started on construction; never left
// behind: the destructor kills it.
class BrokerProcess {
public:
    explicit BrokerProcess(BrokerSettings settings = {});
    ~BrokerProcess();
    BrokerProcess(const BrokerProcess&) = delete;
    BrokerProcess& operator=(const BrokerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; } // -1 while it is stopped

    // Ends it with SIGTERM, as a service manager would, and waits for it to be gone; with
    // persistence on, it saves its sessions and queued messages first.
    void terminate();
    // Starts it again on the same port, and returns once it accepts connections.
    void start();

    std::string log() const;

private:
    void writeConfig() const;
    bool launch();

    BrokerSettings settings_;
    TempFolder folder_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// A port of 127.0.0.1 that nothing listens on at the moment of asking.
std::uint16_t FreePort();

// True once a TCP connection to 127.0.0.1:port is accepted.
bool Accepts(std::uint16_t port);

} // namespace publish_test
