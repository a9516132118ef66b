#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

// One application object for the whole test program, made on first use and kept to the end
// (a static pointer stays reachable, so leak checks stay quiet). `Application` is the least
// the program's tests need: QCoreApplication for timers and events, QGuiApplication for
// fonts and painters, QApplication for widgets.
//
// Each test program keeps the program's files (the journal of the log, the settings) in
// folders of its own, never in the user's.
template <class Application> Application& TestApplication() {
    static QTemporaryDir home;
    static const bool homed = qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit()) &&
                              qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    (void)homed;
    static int argc = 1;
    static char name[] = "Project1";
    static char* argv[] = {name, nullptr};
    static auto* application = new Application(argc, argv);
    return *application;
}
