#pragma once

#include <QApplication>

// One QApplication for the whole test program, made on first use.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "Project1";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}
