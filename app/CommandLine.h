#pragma once

#include "publish/BrokerAddress.h"

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line, read before any window or display exists, so that --help and
// --version answer on a machine without one.

struct CommandLine {
    enum class Next {
        StartWindow,      // start the program's window with the options below
        RunWithoutWindow, // poll with no window and no display (--no-window)
        Print,  // print `text` on standard output and end successfully (--help, --version)
        Refuse, // print `text` on standard error and end with kUsageErrorExit
    };
    Next next = Next::StartWindow;
    QString text;

    // What the run starts with. `port` and `period` fill the window's two fields as typed.
    std::optional<QString> port;
    std::optional<QString> period;
    bool start = false;                           // press 打开串口 once the window is up
    QString logFile;                              // with no window: where the log lines go
    std::optional<publish::BrokerAddress> broker; // publish every reading there
    QString credentialsFile; // the broker's user and password, instead of the environment
    QString caFile;          // the CA certificates the broker is verified against
    QString certFile;        // the tool's own certificate and key, for mutual TLS
    QString keyFile;
    QString clientId; // empty: the default, made of the host and the port's name
    int qos = 1;
    double backlogRate = 250.0; // readings a second beyond the live rate, after an outage
};

// The exit code of a command line the program cannot follow.
inline constexpr int kUsageErrorExit = 2;

// `arguments` as the program got them, the name it was started by first. Qt's own options
// (-platform, -style, ...) are accepted and left to the application object.
CommandLine ParseCommandLine(const QStringList& arguments);

// Prints what a command line that starts no window says, and gives the exit code.
int FinishWithoutWindow(const CommandLine& commandLine);
