#include "journal/JournalFile.h"

#include <QDir>

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace journal {
namespace {

// The byte whose lock says that a process holds the journal. Windows enforces a byte-range lock on
// every reader of the range, so it is taken far past any data: the journal itself stays readable,
// and the next instance reads back the journal of one that crashed.
constexpr ULONGLONG kLockOffset = 1ULL << 62;
// FileRenameInfoEx (Windows 10 1607), which some SDK headers declare only for a later version.
constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

std::wstring NativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Shared for reading and writing, so that another instance can open it to ask whether it is
// held, and for deleting, so that replaceWith can put a new file in its place while this one is
// still open and locked.
HANDLE OpenShared(const std::wstring& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Lock(HANDLE file, DWORD flags) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockOffset);
    at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
    return ::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

bool LockExclusively(HANDLE file) {
    return Lock(file, LOCKFILE_EXCLUSIVE_LOCK);
}

// Writes all of `bytes` where the file's pointer is; false at the first failure.
bool WriteAll(HANDLE file, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const auto chunk = static_cast<DWORD>(qMin<qsizetype>(bytes.size() - written, 1 << 30));
        DWORD n = 0;
        if (!::WriteFile(file, bytes.constData() + written, chunk, &n, nullptr) || n == 0)
            return false;
        written += n;
    }
    return true;
}

bool MoveTo(HANDLE file, qint64 offset) {
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

qint64 SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

// Gives the file at `from`, which `file` holds open, the name `to` in place of the file there,
// which may itself be open: the rename that POSIX file systems make, offered by NTFS since
// Windows 10 1607. False where the file system or the system does not offer it.
bool RenameOverOpenFile(HANDLE file, const std::wstring& to) {
    // The structure ends in the name, of any length; the terminator comes from the zeroed tail.
    const std::size_t nameBytes = to.size() * sizeof(wchar_t);
    const std::size_t size = sizeof(FILE_RENAME_INFO) + nameBytes;
    std::vector<unsigned char> buffer(size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), to.data(), nameBytes);
    return ::SetFileInformationByHandle(file, kRenameInfoEx, rename, static_cast<DWORD>(size)) != 0;
}

class Win32FileFlush final : public FileFlush {
public:
    explicit Win32FileFlush(HANDLE file) : file_(file) {}
    ~Win32FileFlush() override { ::CloseHandle(file_); }
    Win32FileFlush(const Win32FileFlush&) = delete;
    Win32FileFlush& operator=(const Win32FileFlush&) = delete;
    bool sync() override {
        if (::FlushFileBuffers(file_)) return true;
        errno = EIO;
        return false;
    }

private:
    HANDLE file_;
};

class Win32JournalFile final : public JournalFile {
public:
    Win32JournalFile(HANDLE file, QString path) : file_(file), path_(std::move(path)) {
        remember();
    }
    ~Win32JournalFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    }
    Win32JournalFile(const Win32JournalFile&) = delete;
    Win32JournalFile& operator=(const Win32JournalFile&) = delete;

    bool append(const QByteArray& bytes) override {
        if (file_ == INVALID_HANDLE_VALUE) return false;
        if (WriteAll(file_, bytes)) {
            size_ += bytes.size();
            return true;
        }
        const DWORD error = ::GetLastError();
        if (!MoveTo(file_, size_) || !::SetEndOfFile(file_)) remember(); // whole or not
        ::SetLastError(error);
        return false;
    }

    bool sync() override { return file_ != INVALID_HANDLE_VALUE && ::FlushFileBuffers(file_); }

    // The copy shares the file object, so its flush covers every write made through this one.
    std::shared_ptr<FileFlush> flushHandle() const override {
        HANDLE copy = INVALID_HANDLE_VALUE;
        if (file_ == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), file_, ::GetCurrentProcess(), &copy, 0,
                               FALSE, DUPLICATE_SAME_ACCESS)) {
            errno = EIO;
            return nullptr;
        }
        return std::make_shared<Win32FileFlush>(copy);
    }

    // Where the file system renames over an open file (NTFS on Windows 10 1607 and later), the
    // old journal stays open and locked until the new one has its name, as on POSIX. Elsewhere
    // Windows renames only over a file nobody has open, so the old one is closed first and the
    // name is taken with MoveFileExW (written through): the journal's file is then unlocked only
    // between the close and the rename, and the new one is locked throughout. ReplaceFileW is
    // not used: it keeps the old file's attributes and security, which a journal of our own does
    // not need, and it fails where either file is open.
    bool replaceWith(JournalFile& written) override {
        auto& fresh = static_cast<Win32JournalFile&>(written); // both made by this file's Take
        if (file_ == INVALID_HANDLE_VALUE || fresh.file_ == INVALID_HANDLE_VALUE) return false;
        const std::wstring target = NativePath(path_);
        if (!RenameOverOpenFile(fresh.file_, target)) {
            ::CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
            if (!::MoveFileExW(NativePath(fresh.path_).c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                reopenAfterFailedReplace(target);
                return false;
            }
        }
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
        file_ = std::exchange(fresh.file_, INVALID_HANDLE_VALUE);
        fresh.size_ = 0;
        remember();
        return true;
    }

    bool truncate(qint64 size) override {
        if (file_ == INVALID_HANDLE_VALUE || !MoveTo(file_, size) || !::SetEndOfFile(file_))
            return false;
        size_ = size;
        return true;
    }

    bool isStillInPlace() const override {
        if (file_ == INVALID_HANDLE_VALUE) return false;
        FILE_STANDARD_INFO standard{};
        if (!::GetFileInformationByHandleEx(file_, FileStandardInfo, &standard, sizeof(standard)) ||
            standard.DeletePending)
            return false;
        BY_HANDLE_FILE_INFORMATION held{};
        BY_HANDLE_FILE_INFORMATION atPath{};
        if (!::GetFileInformationByHandle(file_, &held)) return false;
        HANDLE other = OpenShared(NativePath(path_), 0, OPEN_EXISTING);
        if (other == INVALID_HANDLE_VALUE) return false;
        const bool found = ::GetFileInformationByHandle(other, &atPath) != 0;
        // Wine gives a handle renamed since it was opened (replaceWith's) the volume serial 0:
        // an unknown serial is taken as the same volume, the file's index still has to match.
        const bool sameVolume = atPath.dwVolumeSerialNumber == held.dwVolumeSerialNumber ||
                                held.dwVolumeSerialNumber == 0;
        const bool same = found && sameVolume && atPath.nFileIndexHigh == held.nFileIndexHigh &&
                          atPath.nFileIndexLow == held.nFileIndexLow;
        ::CloseHandle(other);
        return same;
    }

    qint64 size() const override { return size_; }
    const QString& path() const override { return path_; }

private:
    // The old journal is still at its name: it is taken again, so that the file is as it was.
    void reopenAfterFailedReplace(const std::wstring& target) {
        file_ = OpenShared(target, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (file_ != INVALID_HANDLE_VALUE && !LockExclusively(file_)) {
            ::CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
        }
        remember();
    }

    // The size on disk, with the file's pointer at its end for the next append.
    void remember() {
        size_ = file_ != INVALID_HANDLE_VALUE ? SizeOf(file_) : 0;
        if (file_ != INVALID_HANDLE_VALUE) MoveTo(file_, size_);
    }

    HANDLE file_;
    QString path_;
    qint64 size_ = 0;
};

std::unique_ptr<JournalFile> Take(HANDLE file, const QString& path) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (!LockExclusively(file)) {
        ::CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<Win32JournalFile>(file, path);
}

class Win32JournalFiles final : public JournalFileSystem {
public:
    // With the right to be renamed, which replaceWith needs of a file made beside.
    std::unique_ptr<JournalFile> create(const QString& path) override {
        return Take(OpenShared(NativePath(path), GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW),
                    path);
    }
    std::unique_ptr<JournalFile> open(const QString& path) override {
        return Take(OpenShared(NativePath(path), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING),
                    path);
    }
    std::unique_ptr<JournalFile> openForAppending(const QString& path) override {
        return Take(OpenShared(NativePath(path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), path);
    }
    bool isHeldElsewhere(const QString& path) override {
        HANDLE file = OpenShared(NativePath(path), GENERIC_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool held = !Lock(file, 0) && ::GetLastError() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(file);
        return held;
    }
    bool remove(const QString& path) override {
        return ::DeleteFileW(NativePath(path).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // Windows offers no flush of a folder; a rename is written through where it is made.
    bool syncFolder(const QString&) override { return true; }
    bool makeFolder(const QString& folder) override { return QDir().mkpath(folder); }
};

} // namespace

JournalFileSystem& SystemJournalFiles() {
    static Win32JournalFiles files;
    return files;
}

} // namespace journal
