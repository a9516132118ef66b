#include "acquisition/ProgramState.h"
#include "app/MainWindow.h"
#include "dialogs/QtDialogs.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ProgramState state;
    QtDialogs dialogs;
    TForm1 Form1(state, dialogs);
    Form1.show();
    QTimer::singleShot(0, &Form1,
                       [&Form1] { Form1.restoreUnfinishedRun(TForm1::RestoreMode::Ask); });
    return QApplication::exec();
}
