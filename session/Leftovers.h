#pragma once

#include <QString>

#include <vector>

// What instances killed earlier left behind in the journal's folder `journalFolder`: a save
// stopped while it wrote a file in place is undone (the file gets its old contents back), and the
// temporary files of saves and opens that no running instance holds are removed. One line for
// each thing done or found, for the operator.
std::vector<QString> SettleLeftovers(const QString& journalFolder);

// The same for the program's own journal folder, each line said on standard error. Called once at
// start, before the window or the run without one.
void SettleLeftoversAtStart();
