#pragma once

#include <QByteArray>
#include <QString>

namespace datalog {

enum class ReplaceOutcome {
    Replaced,
    CannotCreate, // the file could not be opened or created for writing
    // Writing stopped before the end (a full disk, say). The file keeps its previous contents,
    // unless the disk failed while the file was being written in place.
    WriteFailed,
    // No other file can take this one's place: it is to be written in place (WriteInPlace).
    OnlyInPlace,
};

// Puts `bytes` in place of the contents of the file at `path`, so that afterwards it is still
// the same file for everyone who uses it:
// - a symbolic link (a chain of them too) stays a link, and the file it leads to is replaced;
// - the file keeps its permissions, and its owner and group where the process may set them;
// - a regular file is replaced by a temporary file beside it renamed over it, so a failed
//   write leaves the previous contents whole. The temporary is recorded in `journalFolder`
//   before it is made (RecordedTemporary), so that a kill leaves none behind for good;
// - where no other file can replace it (a file with further hard links, a folder that takes
//   no new file or lets only the owner replace one) nothing is written: OnlyInPlace;
// - a file this process may not write is refused, as a plain write would refuse it;
// - a device or a pipe is written in place.
ReplaceOutcome ReplaceFileContents(const QString& path, const QByteArray& bytes,
                                   const QString& journalFolder = {});

// Writes `bytes` over the contents of the existing file at `path`, from its start, then cuts it
// to their length and flushes it, after checking that they fit on the disk: a disk too full is
// found before anything is written. A write that fails midway leaves the file part new, part
// old, which is why a save keeps the old contents first (WriteInPlaceKeepingTheOld).
ReplaceOutcome WriteInPlace(const QString& path, const QByteArray& bytes);

} // namespace datalog
