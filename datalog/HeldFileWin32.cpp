#include "datalog/HeldFile.h"

#include <windows.h>

#include <string>

namespace datalog {
namespace {

// A handle opened without sharing: no other process can open the file while it is held, which is
// how it tells a held file. DELETE lets the holder remove it without letting go of it.
constexpr DWORD kHolderAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
constexpr DWORD kNotShared = 0;
constexpr DWORD kLargestWrite = 1 << 30;

HANDLE OpenHeld(const std::filesystem::path& path, DWORD disposition) {
    return ::CreateFileW(path.c_str(), kHolderAccess, kNotShared, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Win32HeldFile final : public HeldFile {
public:
    explicit Win32HeldFile(HANDLE file) : file_(file) {}
    ~Win32HeldFile() override { ::CloseHandle(file_); }
    Win32HeldFile(const Win32HeldFile&) = delete;
    Win32HeldFile& operator=(const Win32HeldFile&) = delete;

    bool write(std::string_view bytes) override {
        if (!::SetFilePointerEx(file_, LARGE_INTEGER{}, nullptr, FILE_END)) return false;
        while (!bytes.empty()) {
            const DWORD chunk = bytes.size() < kLargestWrite ? DWORD(bytes.size()) : kLargestWrite;
            DWORD written = 0;
            if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr) || written == 0)
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }
    bool sync() override { return ::FlushFileBuffers(file_) != 0; }
    std::optional<std::string> readAll() override {
        if (!::SetFilePointerEx(file_, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return std::nullopt;
        std::string bytes;
        char buffer[4096];
        for (;;) {
            DWORD got = 0;
            if (!::ReadFile(file_, buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
            if (got == 0) return bytes;
            bytes.append(buffer, got);
        }
    }
    // The file goes when the handle is closed; until then nobody else can open it.
    bool remove() override {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        return ::SetFileInformationByHandle(file_, FileDispositionInfo, &disposition,
                                            sizeof disposition) != 0;
    }

private:
    HANDLE file_;
};

std::unique_ptr<HeldFile> Hold(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32HeldFile>(file);
}

} // namespace

// CREATE_NEW makes the file and holds it in one step: no other process sees it unheld.
std::unique_ptr<HeldFile> HeldFile::Create(const std::filesystem::path& path) {
    return Hold(OpenHeld(path, CREATE_NEW));
}

std::unique_ptr<HeldFile> HeldFile::Take(const std::filesystem::path& path) {
    return Hold(OpenHeld(path, OPEN_EXISTING));
}

// NTFS keeps its folders in its own journal; a folder cannot be flushed by a plain user.
bool SyncFolder(const std::filesystem::path&) {
    return true;
}

std::optional<std::string> FileIdentity(const std::filesystem::path& path) {
    // No access asked for: this looks at the file, it does not open its contents.
    const HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known) return std::nullopt;
    const unsigned long long index =
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return std::to_string(info.dwVolumeSerialNumber) + ':' + std::to_string(index);
}

std::string LastFailure() {
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 ? std::wstring(text, length) : std::wstring();
    if (text) ::LocalFree(text);
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L'.'))
        words.pop_back();
    std::string utf8(static_cast<std::size_t>(words.size()) * 3, '\0');
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, words.data(), int(words.size()),
                                            utf8.data(), int(utf8.size()), nullptr, nullptr);
    utf8.resize(bytes > 0 ? std::size_t(bytes) : 0);
    return "Win32 error " + std::to_string(error) + (utf8.empty() ? "" : ": " + utf8);
}

long ProcessNumber() {
    return static_cast<long>(::GetCurrentProcessId());
}

} // namespace datalog
