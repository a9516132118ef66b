#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace datalog {

// A small file of the program's own that one process holds for as long as it keeps this object:
// another process sees it held, and neither takes nor removes it. A process that ends, however
// it ends, lets go of it, so what a killed process held is found free at the next start. Paths
// and bytes are the system's own (no Qt), so the Windows side runs under Wine by itself. One
// implementation per platform.
class HeldFile {
public:
    virtual ~HeldFile() = default;

    // A new file at `path` (never an existing one), held. nullptr on failure, and when another
    // process took the name from under it before it was held.
    static std::unique_ptr<HeldFile> Create(const std::filesystem::path& path);
    // An existing file, held by this process from now on. nullptr when it is gone, cannot be
    // opened, or another process holds it.
    static std::unique_ptr<HeldFile> Take(const std::filesystem::path& path);

    // Appends all of `bytes`.
    virtual bool write(std::string_view bytes) = 0;
    // Flushes what was written to the disk.
    virtual bool sync() = 0;
    // The whole file, from its start.
    virtual std::optional<std::string> readAll() = 0;
    // Removes the file while still holding it, so that no other process takes it in between.
    virtual bool remove() = 0;
};

// Makes the entries of a folder (a file made or removed in it) survive a power cut, where the
// system does not do so by itself.
bool SyncFolder(const std::filesystem::path& folder);

// What tells the file at `path` from any other on the machine (its device and number), or
// nothing when it cannot be looked at. The same for every hard link to it.
std::optional<std::string> FileIdentity(const std::filesystem::path& path);

// The system's words for the last call's failure, in UTF-8.
std::string LastFailure();

// This process's number, for records that name their owner.
long ProcessNumber();

} // namespace datalog
