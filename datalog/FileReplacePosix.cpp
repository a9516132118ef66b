#include "datalog/FileReplace.h"

#include "datalog/SaveKeeping.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace datalog {
namespace {

// Linux itself gives up on a chain of more than 40 links; a longer one is taken as a loop.
constexpr int kMaxLinkDepth = 40;
// Names tried for a temporary file before the folder is taken as one that takes none.
constexpr int kTemporaryNameAttempts = 100;
// Leaves room for the temporary file's own prefix and suffix within a name's 255 bytes.
constexpr qsizetype kTemporaryNameStem = 200;

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Some file systems (NFS) report a failed write only when the file is closed.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// The file at the end of the chain of links that `path` may be, so that the file is replaced
// and every link stays a link. A link to a missing file leads to the file to create.
std::optional<QByteArray> followLinks(QByteArray path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat entry {};
        if (::lstat(path.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
        if (length < 0 || length >= target.size()) return std::nullopt;
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    return std::nullopt;
}

// write() may take less than it is given (a signal, a pipe), so it is called until all is written.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

// A device or a pipe has no contents to keep, and renaming over it would replace the device
// itself (as root, /dev/null would become a plain file). A folder fails to open here.
ReplaceOutcome writeToDevice(const QByteArray& path, const QByteArray& bytes) {
    Descriptor device(::open(path.constData(), O_WRONLY | O_CLOEXEC));
    if (!device.valid()) return ReplaceOutcome::CannotCreate;
    return writeAll(device.get(), bytes) ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
}

// Whether `size` bytes fit on the disk once the blocks the file holds now are reused. When
// the disk cannot tell, the file is not risked.
bool fitsOnDisk(int fd, const struct stat& file, qint64 size) {
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0 || disk.f_frsize == 0) return false;
    const auto block = static_cast<qint64>(disk.f_frsize);
    const qint64 needed = (size + block - 1) / block * block;
    const qint64 held = qint64{file.st_blocks} * 512; // st_blocks counts 512-byte units
    return needed - held <= static_cast<qint64>(disk.f_bavail) * block;
}

// For a file that cannot be replaced by another: it is the same file under each of its hard
// links, or its folder takes no new file. Writing over it in place cannot leave it whole if
// the write stops midway, so a disk too full for the new contents is found beforehand.
ReplaceOutcome writeInPlace(const QByteArray& path, const QByteArray& bytes) {
    Descriptor file(::open(path.constData(), O_WRONLY | O_CLOEXEC));
    if (!file.valid()) return ReplaceOutcome::CannotCreate;
    struct stat before {};
    if (::fstat(file.get(), &before) != 0 || !fitsOnDisk(file.get(), before, bytes.size()))
        return ReplaceOutcome::WriteFailed;
    // A new descriptor writes from offset 0. Truncating only afterwards keeps the old contents
    // until they are overwritten, and keeps the file's blocks from being taken meanwhile.
    struct stat after {};
    const bool written = writeAll(file.get(), bytes) &&
                         ::ftruncate(file.get(), bytes.size()) == 0 && ::fsync(file.get()) == 0 &&
                         ::fstat(file.get(), &after) == 0 && after.st_size == bytes.size();
    return written && file.close() ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
}

// A hidden name beside the file that no other file has; O_EXCL checks and creates in one step.
// Each name is recorded before a file is made under it, so that a kill leaves no file that the
// next start does not know of.
int createTemporary(const QByteArray& path, mode_t mode, const QString& journalFolder,
                    QByteArray& temporary, std::unique_ptr<RecordedTemporary>& record) {
    const QByteArray stem = folderOf(path) + "/." + nameOf(path).left(kTemporaryNameStem) + '.';
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        record = RecordedTemporary::Record(journalFolder, QFile::decodeName(temporary));
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        const int reason = errno;
        record.reset();
        errno = reason;
        if (reason != EEXIST) return -1;
    }
    return -1;
}

// The replacement is made the original's: its owner and group where this process may set them
// (a group of its own is kept even when the owner cannot be), then its mode, since changing the
// owner clears the set-user-ID and set-group-ID bits.
bool takeOwnerAndMode(int fd, const struct stat& original) {
    const auto mayNotSet = [] { return errno == EPERM || errno == EINVAL; };
    if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
        if (!mayNotSet()) return false;
        if (::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0 && !mayNotSet())
            return false;
    }
    return ::fchmod(fd, original.st_mode & 07777) == 0;
}

// The rename is recorded in the folder: syncing it makes the new file the one found after a
// power cut. The file itself is already saved, so a failure here is no failure of the save.
void syncFolder(const QByteArray& folder) {
    Descriptor handle(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.valid()) static_cast<void>(::fsync(handle.get()));
}

// Renaming a complete temporary file over the original swaps the two in one step: a failed
// write leaves the original whole. `original` is null for a file not there yet.
ReplaceOutcome replaceThroughTemporary(const QByteArray& path, const QByteArray& bytes,
                                       const struct stat* original, const QString& journalFolder) {
    QByteArray temporary;
    // Outlives the temporary: removed only once the temporary was renamed or removed.
    std::unique_ptr<RecordedTemporary> record;
    // Only this process may read the temporary copy of an existing file until it takes the
    // file's mode; a new file gets the mode any new file would (the umask applies).
    const int fd = createTemporary(path, original ? 0600 : 0666, journalFolder, temporary, record);
    if (fd < 0) return original ? ReplaceOutcome::OnlyInPlace : ReplaceOutcome::CannotCreate;

    Descriptor file(fd);
    const bool written = writeAll(fd, bytes) && (!original || takeOwnerAndMode(fd, *original)) &&
                         ::fsync(fd) == 0 && file.close();
    if (!written) {
        ::unlink(temporary.constData());
        return ReplaceOutcome::WriteFailed;
    }
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int reason = errno;
        ::unlink(temporary.constData());
        // In a folder with the sticky bit (such as /tmp) only a file's owner may replace it,
        // though others may be allowed to write it.
        if (original && (reason == EPERM || reason == EACCES)) return ReplaceOutcome::OnlyInPlace;
        return ReplaceOutcome::WriteFailed;
    }
    syncFolder(folderOf(path));
    return ReplaceOutcome::Replaced;
}

} // namespace

ReplaceOutcome ReplaceFileContents(const QString& path, const QByteArray& bytes,
                                   const QString& journalFolder) {
    if (path.isEmpty()) return ReplaceOutcome::CannotCreate;
    const std::optional<QByteArray> target = followLinks(QFile::encodeName(path));
    if (!target) return ReplaceOutcome::CannotCreate;

    struct stat file {};
    if (::stat(target->constData(), &file) != 0)
        return replaceThroughTemporary(*target, bytes, nullptr, journalFolder);
    if (!S_ISREG(file.st_mode)) return writeToDevice(*target, bytes);
    // A file this process may not write is not replaced either, though its folder would let a
    // rename do it: a read-only log stays as it is.
    if (::faccessat(AT_FDCWD, target->constData(), W_OK, AT_EACCESS) != 0)
        return ReplaceOutcome::CannotCreate;
    // A rename would give this name a new file and leave the other names with the old one.
    if (file.st_nlink > 1) return ReplaceOutcome::OnlyInPlace;
    return replaceThroughTemporary(*target, bytes, &file, journalFolder);
}

ReplaceOutcome WriteInPlace(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) return ReplaceOutcome::CannotCreate;
    return writeInPlace(QFile::encodeName(path), bytes);
}

} // namespace datalog
