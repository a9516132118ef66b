#include "datalog/HeldFile.h"

#include "datalog/PosixFileCalls.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datalog {
namespace {

// Whether the name still leads to the file this descriptor holds: another process may have
// removed it between its making or opening and the lock.
bool StillNamed(int fd, const char* path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// flock() locks belong to the open file, so they hold across the process's threads and end with
// the process, however it ends.
class PosixHeldFile final : public HeldFile {
public:
    PosixHeldFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixHeldFile() override { ::close(fd_); }
    PosixHeldFile(const PosixHeldFile&) = delete;
    PosixHeldFile& operator=(const PosixHeldFile&) = delete;

    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }
    bool sync() override { return ::fsync(fd_) == 0; }
    std::optional<std::string> readAll() override {
        std::string bytes;
        char buffer[4096];
        off_t at = 0;
        for (;;) {
            const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return std::nullopt;
            if (got == 0) return bytes;
            bytes.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
    }
    bool remove() override { return ::unlink(path_.c_str()) == 0 || errno == ENOENT; }

private:
    int fd_;
    std::string path_;
};

std::unique_ptr<HeldFile> Hold(int fd, const std::filesystem::path& path) {
    if (fd < 0) return nullptr;
    if (!LockExclusively(fd) || !StillNamed(fd, path.c_str())) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return nullptr;
    }
    return std::make_unique<PosixHeldFile>(fd, path.string());
}

} // namespace

std::unique_ptr<HeldFile> HeldFile::Create(const std::filesystem::path& path) {
    // Read and write: the owner reads a record back; 0600, since a copy may be a user's log.
    return Hold(OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND, 0600), path);
}

std::unique_ptr<HeldFile> HeldFile::Take(const std::filesystem::path& path) {
    return Hold(OpenRetrying(path.c_str(), O_RDWR | O_APPEND), path);
}

bool SyncFolder(const std::filesystem::path& folder) {
    const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::optional<std::string> FileIdentity(const std::filesystem::path& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return std::nullopt;
    return std::to_string(file.st_dev) + ':' + std::to_string(file.st_ino);
}

std::string LastFailure() {
    return std::strerror(errno);
}

long ProcessNumber() {
    return static_cast<long>(::getpid());
}

} // namespace datalog
