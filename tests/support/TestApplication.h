#pragma once

#include <QCoreApplication>

// One application object for the whole test program, made on first use and kept to the end
// (a static pointer stays reachable, so leak checks stay quiet). `Application` is the least
// the program's tests need: QCoreApplication for timers and events, QGuiApplication for
// fonts and painters, QApplication for widgets.
template <class Application> Application& TestApplication() {
    static int argc = 1;
    static char name[] = "Project1";
    static char* argv[] = {name, nullptr};
    static auto* application = new Application(argc, argv);
    return *application;
}
