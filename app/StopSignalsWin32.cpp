#include "app/StopSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {

std::function<void()> stopRequested;

// Runs on a thread of the system's own: the stop is handed to the event loop's thread.
BOOL WINAPI HandleConsoleEvent(DWORD) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { stopRequested(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void OnStopSignal(std::function<void()> stop) {
    stopRequested = std::move(stop);
    ::SetConsoleCtrlHandler(HandleConsoleEvent, TRUE);
}

void OnReopenSignal(std::function<void()>) {}
