#include "journal/JournalFile.h"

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
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool LockExclusively(int fd) {
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Writes all of `bytes`; false at the first failure.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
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

// A rename is durable only once the folder that holds it is.
void SyncFolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(".");
    const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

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
        if (::ftruncate(fd_, size_) != 0) remember(); // what is there now, whole or not
        errno = error;
        return false;
    }

    bool sync() override { return ::fdatasync(fd_) == 0; }

    bool replaceWith(const QByteArray& bytes) override {
        const QByteArray target = QFile::encodeName(path_);
        const QByteArray beside = target + ".new";
        const int fd = OpenRetrying(beside, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        if (fd < 0) return false;
        // Locked before it takes the journal's name, so no other instance sees it unheld.
        if (!LockExclusively(fd) || !WriteAll(fd, bytes) || ::fdatasync(fd) != 0 ||
            ::rename(beside.constData(), target.constData()) != 0) {
            ::close(fd);
            ::unlink(beside.constData());
            return false;
        }
        SyncFolderOf(target);
        ::close(fd_);
        fd_ = fd;
        remember();
        return true;
    }

    bool replaceWith(JournalFile& written) override {
        auto& fresh = static_cast<PosixJournalFile&>(written); // both made by this file's Take
        const QByteArray target = QFile::encodeName(path_);
        if (fresh.fd_ < 0 ||
            ::rename(QFile::encodeName(fresh.path_).constData(), target.constData()) != 0)
            return false;
        SyncFolderOf(target);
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
        return ::fstat(fd_, &held) == 0 && held.st_nlink > 0 &&
               ::stat(QFile::encodeName(path_).constData(), &atPath) == 0 &&
               atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
    }

    qint64 size() const override { return size_; }
    const QString& path() const override { return path_; }

private:
    void remember() {
        struct stat held {};
        size_ = ::fstat(fd_, &held) == 0 ? held.st_size : 0;
    }

    int fd_;
    QString path_;
    qint64 size_ = 0;
};

// Locked, or given back.
std::unique_ptr<JournalFile> Take(int fd, const QString& path) {
    if (fd < 0) return nullptr;
    if (!LockExclusively(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixJournalFile>(fd, path);
}

} // namespace

std::unique_ptr<JournalFile> JournalFile::Create(const QString& path) {
    return Take(OpenRetrying(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0600),
                path);
}

std::unique_ptr<JournalFile> JournalFile::Open(const QString& path) {
    return Take(OpenRetrying(QFile::encodeName(path), O_WRONLY | O_APPEND), path);
}

std::unique_ptr<JournalFile> JournalFile::OpenForAppending(const QString& path) {
    return Take(OpenRetrying(QFile::encodeName(path), O_WRONLY | O_APPEND | O_CREAT, 0644), path);
}

bool JournalFile::IsHeldElsewhere(const QString& path) {
    const int fd = OpenRetrying(QFile::encodeName(path), O_RDONLY);
    if (fd < 0) return false;
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace journal
