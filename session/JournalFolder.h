#pragma once

#include <QString>

// Where the journal of the log is kept, one file per run: in the program's own local data
// folder, so a window and a service of the same user find each other's unfinished runs.
QString DefaultJournalFolder();
