#include "publish/Credentials.h"

#include "tests/publish/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <stdexcept>

using publish::Credentials;

namespace {

publish::EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(Credentials, FromTheEnvironment) {
    EXPECT_FALSE(publish::CredentialsFromEnvironment(Environment({})));

    const auto both = publish::CredentialsFromEnvironment(
        Environment({{"MQTT_USERNAME", "line1"}, {"MQTT_PASSWORD", "s3:cret"}}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->user, "line1");
    EXPECT_EQ(both->password, "s3:cret");

    const auto userOnly =
        publish::CredentialsFromEnvironment(Environment({{"MQTT_USERNAME", "line1"}}));
    ASSERT_TRUE(userOnly);
    EXPECT_EQ(userOnly->password, "");

    EXPECT_THROW(publish::CredentialsFromEnvironment(Environment({{"MQTT_PASSWORD", "x"}})),
                 std::invalid_argument);
    EXPECT_THROW(publish::CredentialsFromEnvironment(
                     Environment({{"MQTT_USERNAME", ""}, {"MQTT_PASSWORD", "x"}})),
                 std::invalid_argument);
}

struct FileCase {
    const char* content;
    mode_t mode;
    const char* user;     // nullptr: refused
    const char* password; // or, when refused, what the message says
};

TEST(Credentials, FromAFileOfOneLineThatOnlyItsOwnerMayRead) {
    const FileCase table[] = {
        {"line1:secret\n", 0600, "line1", "secret"},
        {"line1:secret", 0400, "line1", "secret"},
        {"line1:secret\r\n", 0600, "line1", "secret"},
        {"line1:with:colons", 0600, "line1", "with:colons"},
        {"line1:", 0600, "line1", ""},
        {"line1:secret\n", 0644, nullptr, "its group or others may read it"},
        {"line1:secret\n", 0640, nullptr, "its group or others may read it"},
        {"line1:secret\n", 0604, nullptr, "its group or others may read it"},
        {"line1 secret\n", 0600, nullptr, "no ':'"},
        {"", 0600, nullptr, "no ':'"},
        {":secret\n", 0600, nullptr, "user name before ':' is empty"},
        {"line1:secret\nline2:other\n", 0600, nullptr, "one line"},
    };
    publish_test::TempFolder folder;
    int index = 0;
    for (const FileCase& row : table) {
        const std::string path = folder.file("credentials" + std::to_string(index++));
        SCOPED_TRACE(path + ": '" + row.content + "'");
        std::ofstream(path, std::ios::binary) << row.content;
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        if (row.user != nullptr) {
            const Credentials credentials = publish::ReadCredentialsFile(path);
            EXPECT_EQ(credentials.user, row.user);
            EXPECT_EQ(credentials.password, row.password);
            continue;
        }
        try {
            publish::ReadCredentialsFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(row.password), std::string::npos) << message;
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_EQ(message.find("secret"), std::string::npos) << "the password shows";
        }
    }
    EXPECT_THROW(publish::ReadCredentialsFile(folder.file("missing")), std::invalid_argument);
}

TEST(Credentials, AFileNamedWinsOverTheEnvironment) {
    publish_test::TempFolder folder;
    const std::string path = folder.file("credentials");
    std::ofstream(path) << "from-file:a\n";
    ::chmod(path.c_str(), 0600);
    const auto environment = Environment({{"MQTT_USERNAME", "from-env"}});
    EXPECT_EQ(publish::ResolveCredentials(path, environment)->user, "from-file");
    EXPECT_EQ(publish::ResolveCredentials(std::nullopt, environment)->user, "from-env");
}

} // namespace
