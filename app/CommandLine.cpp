#include "app/CommandLine.h"

#include "app/ProgramIdentity.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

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
    return QStringLiteral("澜珀-传感器实时监测软件 (Sensor Monitor)\n"
                          "Polls one sensor over a serial line (Modbus RTU) and shows, charts and "
                          "logs its readings.\n"
                          "Qt's own options (-platform, -style, ...) are passed on to Qt.");
}

QString CommandName(const QStringList& arguments) {
    const QString name = QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QString::fromLatin1(kProgramName) : name;
}

CommandLine Refused(const QString& command, const QString& problem) {
    return {
        CommandLine::Next::Refuse,
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(command, problem)};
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
    if (parser.isSet(help)) return {CommandLine::Next::Print, helpText()};
    if (parser.isSet(version))
        return {CommandLine::Next::Print,
                QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kProgramName), ProgramVersion())};
    if (!parser.positionalArguments().isEmpty())
        return Refused(
            command,
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    return {};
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
