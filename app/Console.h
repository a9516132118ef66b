#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The console the program was started from: its arguments in, and what the program says there
// out. One implementation per platform: a Windows window program has no console of its own, and
// its arguments and console speak other encodings than the locale's bytes.

// Makes standard output and error reach the console the program was started from, where the
// system gave it none; output already sent elsewhere (a pipe, a file) stays there.
void AttachToStartingConsole();

// The program's arguments as text, the name it was started by first.
QStringList ArgumentsOf(int argc, char* argv[]);

// Writes `text` to `stream` in the encoding the console reads, and flushes it.
void WriteToConsole(std::FILE* stream, const QString& text);
