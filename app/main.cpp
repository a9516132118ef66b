#include "acquisition/ProgramState.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/ProgramIdentity.h"
#include "dialogs/QtDialogs.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    const CommandLine commandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    if (commandLine.next != CommandLine::Next::StartWindow) return FinishWithoutWindow(commandLine);

    // Not the name of the link the program was started through: the journal's folder follows it.
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication application(argc, argv);
    ProgramState state;
    QtDialogs dialogs;
    TForm1 Form1(state, dialogs);
    Form1.show();
    QTimer::singleShot(0, &Form1,
                       [&Form1] { Form1.restoreUnfinishedRun(TForm1::RestoreMode::Ask); });
    return QApplication::exec();
}
