#pragma once

#include "datalog/FileReplace.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace datalog {

class HeldFile;

// What a save keeps so that a kill in its middle can be undone at the next start, in a folder of
// its own inside the journal's folder (`journalFolder`): the record of each temporary file it
// makes beside the user's file, and the old contents of a file it must write in place. Each
// record is held (HeldFile) by the process that made it for as long as it is in use, so a start
// never takes what a running instance is still working on.

// A temporary file a save makes beside the user's file: recorded before it is made, and the
// record removed (when this goes) after the temporary was renamed into place or removed.
class RecordedTemporary {
public:
    // nullptr when no record can be made; the save then goes on without one, since a left-over
    // temporary costs room, never data.
    static std::unique_ptr<RecordedTemporary> Record(const QString& journalFolder,
                                                     const QString& temporaryPath);
    ~RecordedTemporary();
    RecordedTemporary(const RecordedTemporary&) = delete;
    RecordedTemporary& operator=(const RecordedTemporary&) = delete;

private:
    explicit RecordedTemporary(std::unique_ptr<HeldFile> record);
    std::unique_ptr<HeldFile> record_;
};

// Writes `bytes` over the file at `path` in place (WriteInPlace), for a file that no temporary can
// replace. Beforehand its old contents are copied into the journal's folder and flushed, with a
// record naming the file; a write that stops midway is undone from the copy at once, and a kill
// at the next start (RestoreInterruptedSaves). Throws, and leaves the file untouched, when the
// copy cannot be kept: "文件 <path> 只能原地改写…". With no `journalFolder` nothing is kept.
ReplaceOutcome WriteInPlaceKeepingTheOld(const QString& path, const QByteArray& bytes,
                                         const QString& journalFolder);

// At start: each save that a kill stopped while it wrote a file in place is undone from its copy,
// and the temporary files of saves that were killed are removed; what a running instance holds is
// left alone. One line for each thing done or found, for the operator.
std::vector<QString> RestoreInterruptedSaves(const QString& journalFolder);

// The steps of a save in place, in order, for tests that stop the process at one. Never set in
// the program.
enum class InPlaceStep { RecordMade, CopyWritten, RecordWritten, FileWritten, RecordRemoved };
using InPlaceStepWatcher = void (*)(InPlaceStep step, const QString& path);
void WatchInPlaceSteps(InPlaceStepWatcher watcher);

} // namespace datalog
