#include "app/CommandLine.h"

#include "acquisition/gateway/GatewayAddress.h"
#include "app/Console.h"
#include "app/ProgramIdentity.h"
#include "numbers/DecimalSeparator.h"
#include "session/PeriodRule.h"

#include "publish/ClientId.h"
#include "publish/Credentials.h"
#include "publish/PublishingBuiltIn.h"
#include "publish/TlsFiles.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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
    const QString publishing =
        publish::PublishingBuiltIn()
            ? QStringLiteral(
                  "The broker's user name and password come from MQTT_USERNAME and MQTT_PASSWORD, "
                  "or from --mqtt-credentials; never from the command line.\n")
            : QString::fromLatin1(publish::kPublishingNotBuiltIn) + QStringLiteral(".\n");
    return QStringLiteral(
               "澜珀-传感器实时监测软件 (Sensor Monitor)\n"
               "Polls one sensor over a serial line (Modbus RTU) or an Ethernet gateway and shows, "
               "charts "
               "and logs its readings.\n"
               "Port names: COM0 (simulated readings), COMn, a device such as ttyUSB0 or a path, "
               "tcp://HOST[:PORT] (Modbus TCP), rtu+tcp://HOST:PORT (RTU over TCP).\n"
               "%1"
               "Every reading and edit is journalled as it happens, so a crash or a kill loses "
               "none; a "
               "power cut loses at most the last 0.25 s plus two disk flushes in the window, about "
               "the "
               "last second with --no-window.\n"
               "Qt's own options (-platform, -style, ...) are passed on to Qt.")
        .arg(publishing);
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

// The options of publishing, which a build without it refuses and leaves out of its help.
constexpr const char* kPublishingOptions[] = {
    "publish",  "mqtt-credentials", "mqtt-ca",  "mqtt-cert",
    "mqtt-key", "mqtt-client-id",   "mqtt-qos", "mqtt-backlog-rate",
};

// The program's options that take a value: each may be given once.
constexpr const char* kValueOptions[] = {
    "port",
    "period",
    "log",
    "publish",
    "mqtt-credentials",
    "mqtt-ca",
    "mqtt-cert",
    "mqtt-key",
    "mqtt-client-id",
    "mqtt-qos",
    "mqtt-backlog-rate",
};

// Why the log file cannot be appended to, or nothing. Checked before anything starts, and
// without making the file's folder: a mistyped path must not leave folders behind.
std::optional<QString> LogFileProblem(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) {
        QFile log(path);
        if (file.isDir() || !log.open(QIODevice::WriteOnly | QIODevice::Append))
            return QStringLiteral("--log '%1' cannot be opened for appending.").arg(path);
        return std::nullopt;
    }
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("--log '%1': the folder '%2' does not exist.")
            .arg(path, folder.filePath());
    // Asked of the folder itself, by making a file there and removing it again: permissions alone
    // do not tell (Windows' ACLs, a read-only mount).
    QTemporaryFile probe(folder.filePath() + QStringLiteral("/.sensor-monitor-log-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("--log '%1': no file can be made in the folder '%2'.")
            .arg(path, folder.filePath());
    return std::nullopt;
}

// The MQTT options beside --publish, or why they cannot be followed.
std::optional<QString> ReadPublishOptions(const QCommandLineParser& parser, CommandLine& line) {
    line.certFile = parser.value(QStringLiteral("mqtt-cert"));
    line.keyFile = parser.value(QStringLiteral("mqtt-key"));
    line.clientId = parser.value(QStringLiteral("mqtt-client-id"));
    const bool anyMqttOption = !line.credentialsFile.isEmpty() || !line.caFile.isEmpty() ||
                               !line.certFile.isEmpty() || !line.keyFile.isEmpty() ||
                               parser.isSet(QStringLiteral("mqtt-client-id")) ||
                               parser.isSet(QStringLiteral("mqtt-qos")) ||
                               parser.isSet(QStringLiteral("mqtt-backlog-rate"));
    if (!line.broker) {
        if (anyMqttOption) return QStringLiteral("the --mqtt-... options go with --publish.");
        return std::nullopt;
    }
    if (!line.broker->tls && (!line.caFile.isEmpty() || !line.certFile.isEmpty()))
        return QStringLiteral("--mqtt-ca, --mqtt-cert and --mqtt-key go with mqtts://: with "
                              "mqtt:// the password and the readings go in clear.");
    if (parser.isSet(QStringLiteral("mqtt-client-id"))) {
        const std::string problem = publish::ClientIdProblem(line.clientId.toStdString());
        if (!problem.empty())
            return QStringLiteral("--mqtt-client-id: %1.").arg(QString::fromStdString(problem));
    }
    if (parser.isSet(QStringLiteral("mqtt-qos"))) {
        const QString qos = parser.value(QStringLiteral("mqtt-qos"));
        if (qos != QLatin1String("0") && qos != QLatin1String("1") && qos != QLatin1String("2"))
            return QStringLiteral("--mqtt-qos '%1': the QoS is 0, 1 or 2.").arg(qos.left(20));
        line.qos = qos.toInt();
    }
    if (parser.isSet(QStringLiteral("mqtt-backlog-rate"))) {
        const QString text = parser.value(QStringLiteral("mqtt-backlog-rate"));
        bool number = false;
        const uint rate = text.toUInt(&number);
        if (!number || rate < 1 || rate > 100000)
            return QStringLiteral("--mqtt-backlog-rate '%1': readings a second, from 1 to "
                                  "100000.")
                .arg(text.left(20));
        line.backlogRate = rate;
    }
    try {
        publish::CheckTlsFiles(
            {line.caFile.toStdString(), line.certFile.toStdString(), line.keyFile.toStdString()});
        if (!line.credentialsFile.isEmpty())
            publish::ReadCredentialsFile(line.credentialsFile.toStdString());
    } catch (const std::invalid_argument& bad) {
        return QString::fromStdString(bad.what());
    }
    return std::nullopt;
}

// What the options given ask for together, or why they cannot be followed.
std::optional<QString> ReadStartOptions(const QCommandLineParser& parser, CommandLine& line) {
    for (const char* name : kValueOptions)
        if (parser.values(QString::fromLatin1(name)).size() > 1)
            return QStringLiteral("--%1 is given more than once.").arg(QString::fromLatin1(name));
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
    if (noWindow && line.start)
        return QStringLiteral("--start is for the window: --no-window starts polling at once.");
    if (!noWindow && !line.logFile.isEmpty())
        return QStringLiteral("--log goes with --no-window: the window keeps its log itself.");
    if (!line.logFile.isEmpty()) {
        if (const std::optional<QString> problem = LogFileProblem(line.logFile)) return problem;
    }
    if (noWindow && line.port) {
        try {
            ParseGatewayAddress(line.port->toStdString());
        } catch (const BadPortName& bad) {
            return QString::fromStdString(bad.what());
        }
    }
    if (!publish::PublishingBuiltIn()) {
        for (const char* name : kPublishingOptions)
            if (parser.isSet(QString::fromLatin1(name)))
                return QString::fromLatin1(publish::kPublishingNotBuiltIn) + QLatin1Char('.');
    }
    if (parser.isSet(QStringLiteral("publish"))) {
        try {
            line.broker =
                publish::ParseBrokerUrl(parser.value(QStringLiteral("publish")).toStdString());
        } catch (const std::invalid_argument& bad) {
            return QString::fromStdString(bad.what());
        }
    }
    return ReadPublishOptions(parser, line);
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
    // Hidden where publishing is not built in, yet known, so that it is refused by name.
    const auto addPublishing = [&parser](QCommandLineOption option) {
        if (!publish::PublishingBuiltIn()) option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    addPublishing(ValueOption(
        "publish", "url",
        "Publishes every reading to mqtt://HOST[:PORT]/TOPIC or mqtts://HOST[:PORT]/TOPIC."));
    addPublishing(
        ValueOption("mqtt-credentials", "file",
                    "A file holding one line user:password, readable by its owner only."));
    addPublishing(ValueOption("mqtt-ca", "file",
                              "With mqtts://: the CA certificates (PEM) the broker is verified "
                              "against, instead of the system's."));
    addPublishing(ValueOption(
        "mqtt-cert", "file",
        "With mqtts://: this tool's certificate (PEM), for a broker that requires one."));
    addPublishing(
        ValueOption("mqtt-key", "file", "The private key (PEM, not encrypted) of --mqtt-cert."));
    addPublishing(ValueOption(
        "mqtt-client-id", "id",
        "The client id, up to 64 of A-Z a-z 0-9 _ -; the broker keeps the session under it. "
        "Default: sensor-monitor-HOST-PORT."));
    addPublishing(ValueOption("mqtt-qos", "0|1|2", "The QoS of the readings. Default: 1."));
    addPublishing(ValueOption("mqtt-backlog-rate", "n",
                              "Readings a second sent beyond the live rate while readings held "
                              "through an outage drain. Default: 250."));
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

int FinishWithoutWindow(const CommandLine& commandLine) {
    const bool refused = commandLine.next == CommandLine::Next::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    WriteToConsole(stream, commandLine.text);
    return refused ? kUsageErrorExit : 0;
}
