#include "datalog/FileReplace.h"

#include "datalog/SaveKeeping.h"

#include <QDir>
#include <QRandomGenerator>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace datalog {
namespace {

// Names tried for a temporary file before the folder is taken as one that takes none.
constexpr int kTemporaryNameAttempts = 100;
// Leaves room for the temporary file's own prefix and suffix within a name's 255 characters.
constexpr qsizetype kTemporaryNameStem = 200;
// The most one WriteFile is given.
constexpr qsizetype kWriteChunk = 1 << 30;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes the handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // A network share may report a failed write only when the file is closed.
    bool close() {
        const bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The file a path leads to once every symbolic link and junction on the way is followed, so that
// the file is replaced and each link stays a link. Nothing when nothing is there, in which case
// the file is made at the path as it is.
std::optional<std::wstring> FinalPath(const std::wstring& path) {
    // No access asked for: this looks at the file, it does not open its contents.
    Handle file(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return std::nullopt;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file.get(), final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return path;
        if (length < final.size()) {
            final.resize(length);
            return final;
        }
        final.resize(length);
    }
}

bool WriteAll(HANDLE file, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const auto chunk = static_cast<DWORD>(qMin(bytes.size() - written, kWriteChunk));
        DWORD n = 0;
        if (!::WriteFile(file, bytes.constData() + written, chunk, &n, nullptr) || n == 0)
            return false;
        written += n;
    }
    return true;
}

// A device or a pipe (NUL, a COM port) has no contents to keep; it is written as it is.
ReplaceOutcome WriteToDevice(const std::wstring& path, const QByteArray& bytes) {
    Handle device(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device.valid()) return ReplaceOutcome::CannotCreate;
    return WriteAll(device.get(), bytes) ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
}

// Whether `size` bytes fit on the disk once the space the file holds now is reused. When the
// disk cannot tell, the file is not risked.
bool FitsOnDisk(const std::wstring& path, qint64 heldNow, qint64 size) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(FolderOf(path).c_str(), &available, nullptr, nullptr)) return false;
    return size - heldNow <= static_cast<qint64>(available.QuadPart);
}

// For a file that cannot be replaced by another: it is the same file under each of its hard
// links, or its folder takes no new file. Writing over it in place cannot leave it whole if the
// write stops midway, so a disk too full for the new contents is found beforehand.
ReplaceOutcome WriteOverInPlace(const std::wstring& path, const QByteArray& bytes) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr));
    if (!file.valid()) return ReplaceOutcome::CannotCreate;
    LARGE_INTEGER before{};
    if (!::GetFileSizeEx(file.get(), &before) || !FitsOnDisk(path, before.QuadPart, bytes.size()))
        return ReplaceOutcome::WriteFailed;
    // A new handle writes from offset 0. Cutting the file only afterwards keeps the old contents
    // until they are overwritten.
    LARGE_INTEGER after{};
    const bool written = WriteAll(file.get(), bytes) && ::SetEndOfFile(file.get()) &&
                         ::FlushFileBuffers(file.get()) && ::GetFileSizeEx(file.get(), &after) &&
                         after.QuadPart == bytes.size();
    return written && file.close() ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
}

// A name beside the file that no other file has; CREATE_NEW checks and creates in one step.
// Each name is recorded before a file is made under it, so that a kill leaves no file that the
// next start does not know of.
HANDLE CreateTemporary(const std::wstring& path, const QString& journalFolder,
                       std::wstring& temporary, std::unique_ptr<RecordedTemporary>& record) {
    const std::wstring stem =
        FolderOf(path) + L"\\." + NameOf(path).substr(0, kTemporaryNameStem) + L".";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary =
            stem + QString::number(QRandomGenerator::global()->generate(), 36).toStdWString();
        record = RecordedTemporary::Record(journalFolder, QString::fromStdWString(temporary));
        HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD reason = ::GetLastError();
        record.reset();
        ::SetLastError(reason);
        if (reason != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// A complete temporary file takes the original's place in one step, so a failed write leaves the
// original whole. ReplaceFileW gives it the original's attributes, security, creation time and
// named streams: it stays the same file for everyone who uses it. `exists` is false for a file
// not there yet.
ReplaceOutcome ReplaceThroughTemporary(const std::wstring& path, const QByteArray& bytes,
                                       bool exists, const QString& journalFolder) {
    std::wstring temporary;
    // Outlives the temporary: removed only once the temporary took the file's place or was
    // removed.
    std::unique_ptr<RecordedTemporary> record;
    Handle file(CreateTemporary(path, journalFolder, temporary, record));
    if (!file.valid()) return exists ? ReplaceOutcome::OnlyInPlace : ReplaceOutcome::CannotCreate;
    const bool written =
        WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get()) && file.close();
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        return ReplaceOutcome::WriteFailed;
    }
    if (!exists) {
        // No REPLACE_EXISTING: a file made meanwhile by someone else is not overwritten.
        const bool moved = ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!moved) ::DeleteFileW(temporary.c_str());
        return moved ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
    }
    if (::ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr))
        return ReplaceOutcome::Replaced;
    const DWORD reason = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    // The folder lets this user write the file but not remove it, so it cannot be swapped.
    if (reason == ERROR_ACCESS_DENIED || reason == ERROR_UNABLE_TO_REMOVE_REPLACED)
        return ReplaceOutcome::OnlyInPlace;
    return ReplaceOutcome::WriteFailed;
}

} // namespace

ReplaceOutcome ReplaceFileContents(const QString& path, const QByteArray& bytes,
                                   const QString& journalFolder) {
    if (path.isEmpty()) return ReplaceOutcome::CannotCreate;
    const std::wstring given = QDir::toNativeSeparators(path).toStdWString();
    const std::optional<std::wstring> target = FinalPath(given);
    if (!target) return ReplaceThroughTemporary(given, bytes, false, journalFolder);

    Handle file(::CreateFileW(target->c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info))
        return ReplaceOutcome::CannotCreate;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return WriteToDevice(*target, bytes);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ReplaceOutcome::CannotCreate;
    // A file this process may not write is not replaced either, though its folder would let a
    // swap do it: a read-only log stays as it is.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return ReplaceOutcome::CannotCreate;
    {
        Handle writable(::CreateFileW(target->c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (!writable.valid() && ::GetLastError() == ERROR_ACCESS_DENIED)
            return ReplaceOutcome::CannotCreate;
    }
    // A swap would give this name a new file and leave the other names with the old one.
    if (info.nNumberOfLinks > 1) return ReplaceOutcome::OnlyInPlace;
    return ReplaceThroughTemporary(*target, bytes, true, journalFolder);
}

ReplaceOutcome WriteInPlace(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) return ReplaceOutcome::CannotCreate;
    const std::wstring given = QDir::toNativeSeparators(path).toStdWString();
    return WriteOverInPlace(FinalPath(given).value_or(given), bytes);
}

} // namespace datalog
