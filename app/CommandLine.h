#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read before any window or display exists, so that --help and
// --version answer on a machine without one.

struct CommandLine {
    enum class Next {
        StartWindow, // start the program's window with the options below
        Print,       // print `text` on standard output and end successfully (--help, --version)
        Refuse,      // print `text` on standard error and end with kUsageErrorExit
    };
    Next next = Next::StartWindow;
    QString text;

    // The options the window starts with come here.
};

// The exit code of a command line the program cannot follow.
inline constexpr int kUsageErrorExit = 2;

// `arguments` as the program got them, the name it was started by first. Qt's own options
// (-platform, -style, ...) are accepted and left to the application object.
CommandLine ParseCommandLine(const QStringList& arguments);

// The arguments of main() as text, in the locale's encoding.
QStringList ArgumentsOf(int argc, char* argv[]);

// Prints what a command line that starts no window says, and gives the exit code.
int FinishWithoutWindow(const CommandLine& commandLine);
