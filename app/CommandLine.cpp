#include "app/CommandLine.h"

#include "session/PeriodRule.h"
#include "acquisition/gateway/GatewayAddress.h"
#include "app/ProgramIdentity.h"
#include "numbers/DecimalSeparator.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace {

// Qt's own options, which the application object takes out of the command line when the window
// starts: accepted here, so that "-platform offscreen" or "-style Fusion" still work.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"reverse", false},
};

QString HelpDescription() {
    return QStringLiteral(
        "澜珀-传感器实时监测软件 (Sensor Monitor)\n"
        "Polls one sensor over a serial line (Modbus RTU) or an Ethernet gateway and shows, charts "
        "and logs its readings.\n"
        "Port names: COM0 (simulated readings), COMn, a device such as ttyUSB0 or a path, "
        "tcp://HOST[:PORT] (Modbus TCP), rtu+tcp://HOST:PORT (RTU over TCP).\n"
        "The broker's user name and password come from MQTT_USERNAME and MQTT_PASSWORD, or from "
        "--mqtt-credentials; never from the command line.\n"
        "Qt's own options (-platform, -style, ...) are passed on to Qt.");
}

QCommandLineOption ValueOption(const char* name, const char* valueName, const char* description) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description),
                              QString::fromLatin1(valueName));
}

// A period the window would take: in seconds, with "." or the locale's decimal separator.
bool IsPeriod(const QString& text) {
    try {
        PeriodInterval(text.toStdString(), numbers::ReadDecimalSeparator());
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// What the options given ask for together, or why they cannot be followed.
std::optional<QString> ReadStartOptions(const QCommandLineParser& parser, CommandLine& line) {
    if (parser.isSet(QStringLiteral("port"))) line.port = parser.value(QStringLiteral("port"));
    if (parser.isSet(QStringLiteral("period")))
        line.period = parser.value(QStringLiteral("period"));
    line.start = parser.isSet(QStringLiteral("start"));
    line.logFile = parser.value(QStringLiteral("log"));
    line.credentialsFile = parser.value(QStringLiteral("mqtt-credentials"));
    line.caFile = parser.value(QStringLiteral("mqtt-ca"));
    const bool noWindow = parser.isSet(QStringLiteral("no-window"));
    if (noWindow) line.next = CommandLine::Next::RunWithoutWindow;

    if (line.period && !IsPeriod(*line.period))
        return QStringLiteral("'%1' is not a period in seconds.").arg(*line.period);
    if (noWindow && (!line.port || !line.period))
        return QStringLiteral("--no-window needs --port and --period.");
    if (!noWindow && !line.logFile.isEmpty())
        return QStringLiteral("--log goes with --no-window: the window keeps its log itself.");
    if (noWindow && line.port) {
        try {
            ParseGatewayAddress(line.port->toStdString());
        } catch (const BadPortName& bad) {
            return QString::fromStdString(bad.what());
        }
    }
    if (parser.isSet(QStringLiteral("publish"))) {
        try {
            line.broker =
                publish::ParseBrokerUrl(parser.value(QStringLiteral("publish")).toStdString());
        } catch (const std::invalid_argument& bad) {
            return QString::fromStdString(bad.what());
        }
    }
    if (!line.broker && (!line.credentialsFile.isEmpty() || !line.caFile.isEmpty()))
        return QStringLiteral("--mqtt-credentials and --mqtt-ca go with --publish.");
    return std::nullopt;
}

QString CommandName(const QStringList& arguments) {
    const QString name = QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QString::fromLatin1(kProgramName) : name;
}

// A command line that starts nothing: it only has `text` to say.
CommandLine Saying(CommandLine::Next next, const QString& text) {
    CommandLine line;
    line.next = next;
    line.text = text;
    return line;
}

CommandLine Refused(const QString& command, const QString& problem) {
    return Saying(
        CommandLine::Next::Refuse,
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(command, problem));
}

} // namespace

CommandLine ParseCommandLine(const QStringList& givenArguments) {
    // The parser wants the command's name first, which a program started with no arguments at
    // all lacks.
    const QStringList arguments =
        givenArguments.isEmpty() ? QStringList{QString::fromLatin1(kProgramName)} : givenArguments;
    QCommandLineParser parser;
    // Qt's options are single words after one dash ("-platform"), so ours are read the same way:
    // "-help" is --help, not -h -e -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(HelpDescription());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and end."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(
        ValueOption("port", "name", "Fills the port field, e.g. COM3, ttyUSB0, tcp://gateway."));
    parser.addOption(ValueOption("period", "seconds", "Fills the polling period field, e.g. 0.5."));
    parser.addOption(
        {QStringLiteral("start"), QStringLiteral("Presses 打开串口 once the window is up; an "
                                                 "unfinished run is restored without asking.")});
    parser.addOption({QStringLiteral("no-window"),
                      QStringLiteral("Polls with no window and no display; needs --port and "
                                     "--period. Ends cleanly on SIGTERM or SIGINT.")});
    parser.addOption(
        ValueOption("log", "file", "With --no-window: appends the log lines to this file."));
    parser.addOption(ValueOption(
        "publish", "url",
        "Publishes every reading to mqtt://HOST[:PORT]/TOPIC or mqtts://HOST[:PORT]/TOPIC."));
    parser.addOption(
        ValueOption("mqtt-credentials", "file",
                    "A file holding one line user:password, readable by its owner only."));
    parser.addOption(ValueOption(
        "mqtt-ca", "file",
        "The CA certificates (PEM) the broker is verified against, instead of the system's."));
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue) option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString command = CommandName(arguments);
    // Without an application object the parser has only a placeholder for the command's name.
    const auto helpText = [&] {
        return parser.helpText().replace(QStringLiteral("<executable_name>"), command);
    };
    if (!parser.parse(arguments)) return Refused(command, parser.errorText());
    if (parser.isSet(help)) return Saying(CommandLine::Next::Print, helpText());
    if (parser.isSet(version))
        return Saying(
            CommandLine::Next::Print,
            QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kProgramName), ProgramVersion()));
    if (!parser.positionalArguments().isEmpty())
        return Refused(
            command,
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    CommandLine line;
    if (const std::optional<QString> problem = ReadStartOptions(parser, line))
        return Refused(command, *problem);
    return line;
}

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int FinishWithoutWindow(const CommandLine& commandLine) {
    const bool refused = commandLine.next == CommandLine::Next::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    std::fputs(commandLine.text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return refused ? kUsageErrorExit : 0;
}
