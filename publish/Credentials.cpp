#include "publish/Credentials.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace publish {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw std::invalid_argument("MQTT credentials file '" + path + "': " + why);
}

// A credentials file is small; anything larger is not one.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

} // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<Credentials> CredentialsFromEnvironment(const EnvironmentLookup& lookup) {
    std::optional<std::string> user = lookup("MQTT_USERNAME");
    std::optional<std::string> password = lookup("MQTT_PASSWORD");
    if (!user && !password) return std::nullopt;
    if (!user) throw std::invalid_argument("MQTT_PASSWORD is set but MQTT_USERNAME is not");
    if (user->empty()) throw std::invalid_argument("MQTT_USERNAME is set but empty");
    return Credentials{std::move(*user), password.value_or(std::string())};
}

Credentials ReadCredentialsFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) Refuse(path, error.message());
    if (!fs::is_regular_file(status)) Refuse(path, "not a regular file");
    const fs::perms othersRead = fs::perms::group_read | fs::perms::others_read;
    if ((status.permissions() & othersRead) != fs::perms::none)
        Refuse(path, "its group or others may read it; make it readable by its owner alone "
                     "(chmod 600)");
    if (fs::file_size(path, error) > kLargestFile || error)
        Refuse(path, error ? error.message() : "too large for one line");

    std::ifstream in(path, std::ios::binary);
    if (!in) Refuse(path, "cannot be opened");
    // Read with the same bound: the file may have been swapped for another since its size was
    // asked.
    std::string text(kLargestFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestFile) Refuse(path, "too large for one line");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_of("\r\n") != std::string::npos)
        Refuse(path, "it must hold one line, user:password");
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) Refuse(path, "the line has no ':' between user and password");
    if (colon == 0) Refuse(path, "the user name before ':' is empty");
    return Credentials{text.substr(0, colon), text.substr(colon + 1)};
}

std::optional<Credentials> ResolveCredentials(const std::optional<std::string>& filePath,
                                              const EnvironmentLookup& lookup) {
    if (filePath) return ReadCredentialsFile(*filePath);
    return CredentialsFromEnvironment(lookup);
}

} // namespace publish
