#pragma once

#include <QGuiApplication>

// Text, fonts and the PDF and SVG painters need a QGuiApplication; one serves the whole program.
inline void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "chart_export_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}
