#include "app/Console.h"

#include <windows.h>

#include <shellapi.h>

void AttachToStartingConsole() {
    // A window program started from a console gets no standard handles; one whose output was
    // redirected (to a pipe or a file) has them already and keeps them.
    if (::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return; // started from Explorer: no console
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    // The help's Chinese texts, whatever the console's code page was.
    ::SetConsoleOutputCP(CP_UTF8);
}

QStringList ArgumentsOf(int, char*[]) {
    // main()'s arguments are in the ANSI code page, which cannot hold every path: the system's
    // own UTF-16 command line can.
    QStringList arguments;
    int count = 0;
    if (LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(words[i]);
        ::LocalFree(words);
    }
    return arguments;
}

void WriteToConsole(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}
