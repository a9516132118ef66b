/*
 * Implements the journal's file handles and file system calls on POSIX. Every open goes through
 * Take, which locks the new descriptor with LockExclusively or closes it, then wraps it in a
 * PosixJournalFile. That object keeps the size it expects the file to have, so a failed append can
 * cut the file back to it. It reads the size again from fstat whenever the descriptor changes or a
 * cut-back fails. Flush handles are duplicated descriptors, so they keep syncing the same open
 * file while the journal renames or closes its own.
 */
#include "journal/JournalFile.h"

#include "datalog/PosixFileCalls.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace journal {
namespace {

int OpenRetrying(const QByteArray& path, int flags, mode_t mode = 0) {
    return datalog::OpenRetrying(path.constData(), flags, mode);
}

using datalog::LockExclusively;

// Writes all of `bytes`; false at the first failure.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A short write goes round again from where it stopped; a zero return ends with false
        // instead of looping with no progress.
        const ssize_t n = ::write(fd, bytes.constData() + written,
                                  static_cast<std::size_t>(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return true;
}

bool SyncData(int fd) {
    int rc = 0;
    do {
        // Retried while a signal interrupts it, so only a real I/O failure reports false.
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

class PosixFileFlush final : public FileFlush {
public:
    explicit PosixFileFlush(int fd) : fd_(fd) {}
    ~PosixFileFlush() override { ::close(fd_); }
    PosixFileFlush(const PosixFileFlush&) = delete;
    PosixFileFlush& operator=(const PosixFileFlush&) = delete;
    bool sync() override { return SyncData(fd_); }

private:
    int fd_;
};

class PosixJournalFile final : public JournalFile {
public:
    PosixJournalFile(int fd, QString path) : fd_(fd), path_(std::move(path)) { remember(); }
    ~PosixJournalFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;

    bool append(const QByteArray& bytes) override {
        if (WriteAll(fd_, bytes)) {
            size_ += bytes.size();
            return true;
        }
        const int error = errno;
        // errno is saved first because ftruncate may overwrite it. The cut-back goes to size_, the
        // end before this append: with size_ 100 and 20 of 50 bytes written, the file goes from
        // 120 back to 100. If the cut-back fails, size_ becomes 120.
        if (::ftruncate(fd_, size_) != 0) remember(); // what is there now, whole or not
        errno = error;
        return false;
    }

    bool sync() override { return SyncData(fd_); }

    std::shared_ptr<FileFlush> flushHandle() const override {
        // The duplicate shares the open file, not the name, so it keeps flushing this file even
        // after replaceWith swaps fd_; close-on-exec keeps it out of child processes.
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return nullptr;
        return std::make_shared<PosixFileFlush>(copy);
    }

    bool replaceWith(JournalFile& written) override {
        auto& fresh = static_cast<PosixJournalFile&>(written); // both made by this file's Take
        const QByteArray target = QFile::encodeName(path_);
        // The rename comes first, and the old descriptor is closed only after it succeeds, so the
        // old file stays locked until the new one has its name. The exchange leaves fresh at -1,
        // so its destructor closes nothing.
        if (fresh.fd_ < 0 ||
            ::rename(QFile::encodeName(fresh.path_).constData(), target.constData()) != 0)
            return false;
        ::close(fd_);
        fd_ = std::exchange(fresh.fd_, -1);
        fresh.size_ = 0;
        remember();
        return true;
    }

    bool truncate(qint64 size) override {
        if (::ftruncate(fd_, size) != 0) return false;
        size_ = size;
        return true;
    }

    bool isStillInPlace() const override {
        struct stat held {};
        struct stat atPath {};
        // A link count of 0 means the file was unlinked; a matching device and inode at path_
        // rules out another file having taken the name.
        return ::fstat(fd_, &held) == 0 && held.st_nlink > 0 &&
               ::stat(QFile::encodeName(path_).constData(), &atPath) == 0 &&
               atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
    }

    qint64 size() const override { return size_; }
    const QString& path() const override { return path_; }

private:
    void remember() {
        struct stat held {};
        // An fstat failure leaves the size at 0.
        size_ = ::fstat(fd_, &held) == 0 ? held.st_size : 0;
    }

    int fd_;
    QString path_;
    qint64 size_ = 0;
};

// Locked, or given back.
std::unique_ptr<JournalFile> Take(int fd, const QString& path) {
    // A failed open passes through as nullptr; a descriptor that cannot be locked is closed so it
    // does not leak.
    if (fd < 0) return nullptr;
    if (!LockExclusively(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixJournalFile>(fd, path);
}

class PosixJournalFiles final : public JournalFileSystem {
public:
    std::unique_ptr<JournalFile> create(const QString& path) override {
        return Take(
            OpenRetrying(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0600),
            path);
    }
    std::unique_ptr<JournalFile> open(const QString& path) override {
        // Without O_CREAT, a missing file fails instead of being made.
        return Take(OpenRetrying(QFile::encodeName(path), O_WRONLY | O_APPEND), path);
    }
    std::unique_ptr<JournalFile> openForAppending(const QString& path) override {
        return Take(OpenRetrying(QFile::encodeName(path), O_WRONLY | O_APPEND | O_CREAT, 0644),
                    path);
    }
    bool isHeldElsewhere(const QString& path) override {
        const int fd = OpenRetrying(QFile::encodeName(path), O_RDONLY);
        // A missing or unreadable file counts as not held. Only EWOULDBLOCK from the non-blocking
        // shared lock means a holder; other errors do not.
        if (fd < 0) return false;
        int rc = 0;
        do {
            rc = ::flock(fd, LOCK_SH | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        const bool held = rc != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    bool remove(const QString& path) override {
        // ENOENT counts as success, so removing a file already gone is not a failure.
        return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
    }
    bool syncFolder(const QString& folder) override {
        const int fd = OpenRetrying(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        // errno is kept across close so callers see the fsync's error.
        const int error = errno;
        ::close(fd);
        errno = error;
        return synced;
    }
    bool makeFolder(const QString& folder) override { return QDir().mkpath(folder); }
};

} // namespace

JournalFileSystem& SystemJournalFiles() {
    static PosixJournalFiles files;
    return files;
}

} // namespace journal
