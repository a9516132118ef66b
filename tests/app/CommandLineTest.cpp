#include "app/CommandLine.h"
#include "app/ProgramIdentity.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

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
