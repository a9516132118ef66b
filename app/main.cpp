#include "acquisition/ProgramState.h"
#include "app/MainWindow.h"
#include "dialogs/QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ProgramState state;
    QtDialogs dialogs;
    TForm1 Form1(state, dialogs);
    Form1.show();
    return QApplication::exec();
}
