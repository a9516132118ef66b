#pragma once

#include <functional>
#include <optional>
#include <string>

namespace publish {

// A user name and password for the broker. Never taken from the command line, where `ps`
// shows every argument to every user of the machine.
struct Credentials {
    std::string user;
    std::string password; // empty: the user name alone is sent
};

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ProcessEnvironment(const char* name);

// MQTT_USERNAME and MQTT_PASSWORD; nullopt when neither is set. Throws std::invalid_argument
// when only the password is set, or the user name is empty.
std::optional<Credentials>
CredentialsFromEnvironment(const EnvironmentLookup& lookup = ProcessEnvironment);

// A file holding one line "user:password" (the password may itself hold ':'; a line break
// after it is allowed). Throws std::invalid_argument, naming the file, when it cannot be read,
// when its group or others may read it (it must be chmod 600 or stricter), or when it does
// not hold exactly that one line.
Credentials ReadCredentialsFile(const std::string& path);

// The credentials to use: the file when one is named, else the environment.
std::optional<Credentials> ResolveCredentials(const std::optional<std::string>& filePath,
                                              const EnvironmentLookup& lookup = ProcessEnvironment);

} // namespace publish
