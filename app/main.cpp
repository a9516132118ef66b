#include "acquisition/ProgramState.h"
#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/HeadlessRun.h"
#include "app/MainWindow.h"
#include "app/ProgramIdentity.h"
#include "app/QtTranslation.h"
#include "session/Leftovers.h"
#include "session/PublisherSetUp.h"
#include "app/StopSignals.h"
#include "dialogs/QtDialogs.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <stdexcept>

namespace {

PublishingAsked AskedToPublish(const CommandLine& commandLine) {
    return {commandLine.broker,
            commandLine.credentialsFile,
            commandLine.caFile,
            commandLine.certFile,
            commandLine.keyFile,
            commandLine.clientId,
            commandLine.port.value_or(QString()),
            commandLine.qos,
            commandLine.backlogRate};
}

int RunWithoutWindow(int argc, char* argv[], const CommandLine& commandLine) {
    QCoreApplication application(argc, argv);
    std::unique_ptr<publish::Publisher> publisher;
    try {
        publisher =
            MakePublisher(AskedToPublish(commandLine), kBuildSensorKind, [](const std::string& message) {
                std::fprintf(stderr, "%s\n", message.c_str());
            });
    } catch (const std::invalid_argument& bad) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, bad.what());
        return kUsageErrorExit;
    }
    HeadlessRun run(commandLine, std::move(publisher));
    OnStopSignal([&run] {
        run.stop();
        QCoreApplication::quit();
    });
    run.start();
    return QCoreApplication::exec();
}

int RunWindow(int argc, char* argv[], const CommandLine& commandLine) {
    QApplication application(argc, argv);
    QTranslator qtTexts;
    if (LoadQtTranslation(qtTexts)) QApplication::installTranslator(&qtTexts);
    ProgramState state;
    QtDialogs dialogs;
    TForm1 Form1(state, dialogs);
    try {
        Form1.publishReadings(MakePublisher(
            AskedToPublish(commandLine), kBuildSensorKind, [&Form1](const std::string& message) {
                // From the publisher's own thread: shown on the window's.
                QMetaObject::invokeMethod(
                    &Form1,
                    [&Form1, text = QString::fromStdString(message)] { Form1.reportTrouble(text); },
                    Qt::QueuedConnection);
            }));
    } catch (const std::invalid_argument& bad) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, bad.what());
        return kUsageErrorExit;
    }
    Form1.fillPortAndPeriod(commandLine.port, commandLine.period);
    Form1.show();
    QTimer::singleShot(0, &Form1, [&Form1, start = commandLine.start] {
        if (!start) {
            Form1.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
            return;
        }
        // Nobody may be there to answer: an autostarted tool restores, then polls.
        Form1.restoreUnfinishedRun(TForm1::RestoreMode::WithoutAsking);
        Form1.Button2Click();
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    AttachToStartingConsole();
    const CommandLine commandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    if (commandLine.next == CommandLine::Next::Print ||
        commandLine.next == CommandLine::Next::Refuse)
        return FinishWithoutWindow(commandLine);

    // Not the name of the link the program was started through: the journal's folder follows it.
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    SettleLeftoversAtStart();
    if (commandLine.next == CommandLine::Next::RunWithoutWindow)
        return RunWithoutWindow(argc, argv, commandLine);
    return RunWindow(argc, argv, commandLine);
}
