#pragma once

#include <QApplication>

// Widgets need an application object; one serves every test of the program.
inline void EnsureWidgetTestApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "memolog_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}
