#pragma once

#include <QString>

// Who the program is, the same however it was started: as its own file, or through the command
// on the PATH that links to it.

// The program's name, as its file is called (which the error box's caption comes from): it also
// names the folder of its data (the journal), the window's class and the first word of
// --version, so that these do not follow the name of a link it was started through.
inline constexpr char kProgramName[] = "Project1";

// The desktop entry's and the AppStream component's ID, which is also the icon's name; on
// Wayland the window says it, so that the desktop shows the entry's icon for it.
inline constexpr char kDesktopId[] = "org.example.SensorMonitor";

// The program's version: the project's own, followed by the git commit it was built from where
// the sources were a git checkout (1.0.0+git20250114.1a2b3c4). Written at build time.
QString ProgramVersion();
