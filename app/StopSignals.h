#pragma once

#include <functional>

// Asks the running program to end cleanly when the system asks it to stop (SIGTERM or SIGINT;
// on Windows, Ctrl+C or the console closing): `stop` runs on the thread of the event loop,
// never inside a signal handler. One implementation per platform.
void OnStopSignal(std::function<void()> stop);

// Runs `reopen` on the thread of the event loop at each SIGHUP, the signal with which logrotate's
// postrotate asks a service to let go of a file it has moved. Windows has no such signal: there
// it does nothing.
void OnReopenSignal(std::function<void()> reopen);
