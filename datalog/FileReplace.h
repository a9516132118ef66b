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
};

// Puts `bytes` in place of the contents of the file at `path`, so that afterwards it is still
// the same file for everyone who uses it:
// - a symbolic link (a chain of them too) stays a link, and the file it leads to is replaced;
// - the file keeps its permissions, and its owner and group where the process may set them;
// - a regular file is replaced by a temporary file beside it renamed over it, so a failed
//   write leaves the previous contents whole; where that cannot be done (a file with further
//   hard links, a folder that takes no new file or lets only the owner replace one) it is
//   written in place, after checking that the new contents fit on the disk;
// - a file this process may not write is refused, as a plain write would refuse it;
// - a device or a pipe is written in place.
ReplaceOutcome ReplaceFileContents(const QString& path, const QByteArray& bytes);

} // namespace datalog
