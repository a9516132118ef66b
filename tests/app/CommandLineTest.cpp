#include "app/CommandLine.h"
#include "app/ProgramIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

using Next = CommandLine::Next;

const char* NameOf(Next next) {
    switch (next) {
    case Next::StartWindow:
        return "StartWindow";
    case Next::RunWithoutWindow:
        return "RunWithoutWindow";
    case Next::Print:
        return "Print";
    case Next::Refuse:
        return "Refuse";
    }
    return "?";
}

} // namespace

TEST(CommandLine, WhatEachCommandLineLeadsTo) {
    struct Case {
        QStringList arguments;
        Next next;
        const char* textHas; // a part of what is printed
    };
    const std::vector<Case> cases = {
        {{"Project1"}, Next::StartWindow, ""},
        {{"Project1", "--help"}, Next::Print, "Usage: Project1 [options]\n"},
        {{"Project1", "-h"}, Next::Print, "-v, --version"},
        // Single-dash words are whole options, as Qt's own are.
        {{"Project1", "-help"}, Next::Print, "Usage: Project1 [options]\n"},
        {{"Project1", "--version"}, Next::Print, "Project1 "},
        {{"Project1", "-v"}, Next::Print, "Project1 "},
        // Through the link on the PATH: the usage names the command typed.
        {{"/usr/bin/sensor-monitor", "--help"}, Next::Print, "Usage: sensor-monitor [options]\n"},
        // Qt's own options are left to the application object.
        {{"Project1", "-platform", "offscreen"}, Next::StartWindow, ""},
        {{"Project1", "--platform=xcb", "-style=Fusion", "-reverse"}, Next::StartWindow, ""},
        {{"Project1", "--frobnicate"},
         Next::Refuse,
         "Project1: Unknown option 'frobnicate'.\nTry 'Project1 --help' for more information.\n"},
        {{"sensor-monitor", "-x"}, Next::Refuse, "Try 'sensor-monitor --help'"},
        {{"Project1", "-hv"}, Next::Refuse, "Unknown option 'hv'"},
        {{"Project1", "--help", "--frobnicate"}, Next::Refuse, "Unknown option 'frobnicate'"},
        {{"Project1", "-platform"}, Next::Refuse, "Missing value after '-platform'"},
        {{"Project1", "--version=2"}, Next::Refuse, "Unexpected value after '--version'"},
        {{"Project1", "COM1"}, Next::Refuse, "Project1: Unexpected argument 'COM1'."},
        // A program may be started with no arguments at all, not even its name.
        {{}, Next::StartWindow, ""},
        // What the run starts with, and the combinations it cannot follow.
        {{"Project1", "--port", "COM3", "--period", "0.5", "--start"}, Next::StartWindow, ""},
        {{"Project1", "--no-window", "--port", "COM0", "--period", "1", "--log", "/tmp/log.csv"},
         Next::RunWithoutWindow,
         ""},
        {{"Project1", "--no-window", "--port", "COM0", "--period", "1", "--publish",
          "mqtts://[::1]:8883/plant/line1"},
         Next::RunWithoutWindow,
         ""},
        {{"Project1", "--no-window", "--port", "COM0"},
         Next::Refuse,
         "--no-window needs --port and --period."},
        {{"Project1", "--no-window", "--period", "1"},
         Next::Refuse,
         "--no-window needs --port and --period."},
        {{"Project1", "--period", "soon"}, Next::Refuse, "'soon' is not a period in seconds."},
        {{"Project1", "--period", "0"}, Next::Refuse, "'0' is not a period in seconds."},
        {{"Project1", "--publish", "mqtt://127.0.0.1"}, Next::Refuse, "no topic"},
        {{"Project1", "--publish", "ws://127.0.0.1/t"}, Next::Refuse, "unknown scheme 'ws'"},
        {{"Project1", "--log", "x.csv"}, Next::Refuse, "--log goes with --no-window"},
        {{"Project1", "--mqtt-ca", "ca.pem"}, Next::Refuse, "go with --publish"},
        {{"Project1", "--mqtt-qos", "1"}, Next::Refuse, "go with --publish"},
        {{"Project1", "--no-window", "--port", "udp://127.0.0.1:1", "--period", "1"},
         Next::Refuse,
         "不支持的连接方式"},
    };
    for (const Case& c : cases) {
        const QString line = c.arguments.join(QLatin1Char(' '));
        const CommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_STREQ(NameOf(parsed.next), NameOf(c.next))
            << line.toStdString() << " printed: " << parsed.text.toStdString();
        EXPECT_TRUE(parsed.text.contains(QString::fromUtf8(c.textHas)))
            << line.toStdString() << " printed: " << parsed.text.toStdString();
        if (c.next == Next::StartWindow) {
            EXPECT_TRUE(parsed.text.isEmpty()) << line.toStdString();
        }
    }
}

// A scratch folder with the files the refusals below need.
class RefusalFiles {
public:
    RefusalFiles() {
        EXPECT_TRUE(folder_.isValid());
        write("not-pem.crt", "not a certificate\n");
        write("big-credentials", "user:" + std::string(70 * 1024, 'x') + "\n");
        write("readonly.csv", "");
        QFile::setPermissions(path("readonly.csv"), QFileDevice::ReadOwner);
        QDir(folder_.path()).mkdir(QStringLiteral("closed"));
        QFile::setPermissions(path("closed"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path("big-credentials"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

private:
    void write(const char* name, const std::string& text) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    QTemporaryDir folder_;
};

TEST(CommandLine, WhatCannotWorkIsRefusedBeforeAnythingStarts) {
    const RefusalFiles files;
    const QStringList headless = {"sensor-monitor", "--no-window", "--port",
                                  "COM0",           "--period",    "1"};
    const QString tls = QStringLiteral("mqtts://127.0.0.1/plant/line1");
    const QString plain = QStringLiteral("mqtt://127.0.0.1/plant/line1");
    const QString longTopic =
        QStringLiteral("mqtt://127.0.0.1/") + QString(70000, QLatin1Char('t'));
    // Bytes that are not UTF-8 reach the parser as U+FFFD.
    const QString badTopic = QStringLiteral("mqtt://127.0.0.1/plant/line") + QChar(0xFFFD);
    struct Case {
        QStringList more; // after `headless`
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--publish", plain, "--mqtt-ca", files.path("not-pem.crt")}, "go with mqtts://"},
        {{"--publish", plain, "--mqtt-cert", "c.pem", "--mqtt-key", "k.pem"}, "go with mqtts://"},
        {{"--publish", tls, "--mqtt-ca", files.path("not-pem.crt")}, "holds no PEM certificate"},
        {{"--publish", tls, "--mqtt-ca", "/nonexistent/ca.crt"}, "cannot be read"},
        {{"--publish", tls, "--mqtt-cert", files.path("not-pem.crt"), "--mqtt-key", "k.pem"},
         "certificate file"},
        {{"--publish", tls, "--mqtt-cert", "c.pem"}, "go together"},
        {{"--publish", plain, "--mqtt-credentials", files.path("big-credentials")},
         "too large for one line"},
        {{"--log", "/nonexistent/dir/x.csv"}, "the folder '/nonexistent/dir' does not exist"},
        {{"--log", files.path("closed")}, "cannot be opened for appending"},
        {{"--publish", badTopic}, "not valid UTF-8"},
        {{"--publish", longTopic}, "70000 bytes long"},
        {{"--publish", plain, "--publish", "mqtt://127.0.0.1:1884/other"}, "--publish is given more"},
        {{"--port", "COM1"}, "--port is given more than once"},
        {{"--start"}, "--start is for the window"},
        {{"--publish", plain, "--mqtt-qos", "3"}, "the QoS is 0, 1 or 2"},
        {{"--publish", plain, "--mqtt-client-id", "line 1"}, "--mqtt-client-id: only"},
        {{"--publish", plain, "--mqtt-client-id", QString(65, QLatin1Char('a'))}, "65 bytes"},
        {{"--publish", plain, "--mqtt-backlog-rate", "0"}, "from 1 to 100000"},
        {{"--publish", plain, "--mqtt-backlog-rate", "fast"}, "from 1 to 100000"},
    };
    std::vector<Case> all = cases;
    // Permissions hold for everyone but root, which may write anywhere.
    if (::geteuid() != 0) {
        all.push_back({{"--log", files.path("readonly.csv")}, "cannot be opened for appending"});
        all.push_back({{"--log", files.path("closed") + "/x.csv"}, "no file can be made"});
    }
    for (const Case& c : all) {
        const CommandLine parsed = ParseCommandLine(headless + c.more);
        const std::string shown = c.more.join(QLatin1Char(' ')).left(120).toStdString();
        EXPECT_EQ(NameOf(parsed.next), std::string("Refuse")) << shown;
        EXPECT_TRUE(parsed.text.contains(QString::fromUtf8(c.says)))
            << shown << " printed: " << parsed.text.left(300).toStdString();
        // An over-long value is quoted by its beginning only.
        EXPECT_LT(parsed.text.size(), 1000) << shown;
    }
    // A refused --log leaves no folder behind.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/dir")));
}

TEST(CommandLine, PublishingOptionsAreTakenAsGiven) {
    const CommandLine parsed =
        ParseCommandLine({"sensor-monitor", "--no-window", "--port", "ttyUSB0", "--period", "0.1",
                          "--publish", "mqtt://127.0.0.1/plant/line1", "--mqtt-client-id",
                          "line1_distance", "--mqtt-qos", "2", "--mqtt-backlog-rate", "1000"});
    ASSERT_EQ(NameOf(parsed.next), std::string("RunWithoutWindow")) << parsed.text.toStdString();
    EXPECT_EQ(parsed.clientId, QStringLiteral("line1_distance"));
    EXPECT_EQ(parsed.qos, 2);
    EXPECT_EQ(parsed.backlogRate, 1000.0);
    const CommandLine defaults =
        ParseCommandLine({"sensor-monitor", "--no-window", "--port", "ttyUSB0", "--period", "0.1",
                          "--publish", "mqtt://127.0.0.1/plant/line1"});
    EXPECT_EQ(defaults.clientId, QString());
    EXPECT_EQ(defaults.qos, 1);
    EXPECT_EQ(defaults.backlogRate, 250.0);
}

TEST(CommandLine, VersionIsTheProgramNameAndTheProjectVersionWithItsCommit) {
    const CommandLine parsed = ParseCommandLine({"/usr/bin/sensor-monitor", "--version"});
    EXPECT_EQ(parsed.text, QStringLiteral("Project1 %1\n").arg(ProgramVersion()));
    // The project's version, and where the build knew it the commit's date and hash; written as
    // a Debian version can carry it.
    const QRegularExpression form(
        QStringLiteral("^%1(\\+git[0-9]{8}\\.[0-9a-f]{7,}(\\.dirty)?)?$")
            .arg(QRegularExpression::escape(QStringLiteral(PROJECT_VERSION_TEXT))));
    EXPECT_TRUE(form.match(ProgramVersion()).hasMatch()) << ProgramVersion().toStdString();
}

TEST(CommandLine, HelpListsTheProgramsOptionsButNotQtsOwn) {
    const QString help = ParseCommandLine({"Project1", "--help"}).text;
    EXPECT_TRUE(help.contains(QStringLiteral("澜珀-传感器实时监测软件"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("-h, --help"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("--platform"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("<executable_name>"))) << help.toStdString();
}
