#include "tests/publish/BrokerProcess.h"

#include "tests/peers/TcpListener.h"
#include "tests/publish/ChildProcess.h"
#include "tests/publish/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace publish_test {
namespace {

constexpr const char* kBroker = "/usr/sbin/mosquitto";
constexpr std::chrono::seconds kStartLimit{15};
constexpr std::chrono::seconds kStopLimit{15};

} // namespace

std::uint16_t FreePort() {
    // Free once the listener closes it, and for a while after: nothing else here takes ports.
    return peers::TcpListener().port();
}

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in address = peers::LoopbackAddress(port);
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

BrokerProcess::BrokerProcess(BrokerSettings settings) : settings_(std::move(settings)) {
    if (settings_.user)
        RunToEnd({"mosquitto_passwd", "-b", "-c", folder_.file("passwords"), *settings_.user,
                  settings_.password},
                 folder_.file("passwd.log"));
    // Another test may take a port between FreePort() and the broker's bind: try again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        writeConfig();
        if (launch()) return;
    }
    throw std::runtime_error("the broker did not start; its log:\n" + log());
}

BrokerProcess::~BrokerProcess() {
    KillAndReap(pid_);
}

void BrokerProcess::writeConfig() const {
    std::ofstream config(folder_.file("mosquitto.conf"));
    config << "listener " << port_ << " 127.0.0.1\n";
    // Running as root, Mosquitto would switch to the mosquitto user and lose our files.
    if (const passwd* me = ::getpwuid(::geteuid())) config << "user " << me->pw_name << "\n";
    if (settings_.user) {
        config << "allow_anonymous false\n"
               << "password_file " << folder_.file("passwords") << "\n";
    } else {
        config << "allow_anonymous true\n";
    }
    if (settings_.tls) {
        config << "cafile " << settings_.tls->caFile << "\n"
               << "certfile " << settings_.tls->certFile << "\n"
               << "keyfile " << settings_.tls->keyFile << "\n";
        if (settings_.requireClientCertificate) config << "require_certificate true\n";
    }
    config << "persistence " << (settings_.persistence ? "true" : "false") << "\n"
           << "persistence_location " << folder_.path().string() << "/\n";
    // A subscriber that is away keeps everything meant for it.
    if (!settings_.stockQueues) config << "max_queued_messages 0\n";
    config << "log_dest stderr\n"
           << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
}

bool BrokerProcess::launch() {
    pid_ = Start({kBroker, "-c", folder_.file("mosquitto.conf")}, folder_.file("broker.log"));
    bool exited = false;
    const bool up = WaitUntil(
        [&] {
            if (WaitForExit(pid_, std::chrono::milliseconds(0))) exited = true;
            return exited || Accepts(port_);
        },
        kStartLimit);
    if (up && !exited) return true;
    KillAndReap(pid_);
    pid_ = -1;
    return false;
}

void BrokerProcess::terminate() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!WaitForExit(pid_, kStopLimit)) KillAndReap(pid_);
    pid_ = -1;
}

void BrokerProcess::start() {
    if (pid_ > 0) return;
    // The port stays ours: Mosquitto's listener reuses it at once after a stop.
    if (!launch()) throw std::runtime_error("the broker did not start again; its log:\n" + log());
}

std::string BrokerProcess::log() const {
    return ReadFile(folder_.file("broker.log"));
}

} // namespace publish_test
