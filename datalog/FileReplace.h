#pragma once

#include <QByteArray>
#include <QString>

namespace datalog {

enum class ReplaceOutcome {
    Replaced,
    CannotCreate, // the file could not be opened or created for writing
    WriteFailed,  // writing failed part-way; a regular file still holds its previous contents
};

// Puts `bytes` in place of the contents of the file at `path`, so that afterwards it is still
// the same file for everyone who uses it:
// - a symbolic link (a chain of them too) stays a link, and the file it leads to is replaced;
// - the file keeps its permissions, and its owner and group where the process may set them;
// - a regular file is replaced by a temporary file beside it renamed over it, so a failed
//   write leaves the previous contents whole; where that cannot be done (a file with further
//   hard links, a folder that takes no new file) it is written in place, after checking that
//   the new contents fit on the disk;
// - a device or a pipe is written in place.
ReplaceOutcome ReplaceFileContents(const QString& path, const QByteArray& bytes);

} // namespace datalog
