#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace journal {

// A handle of its own on a journal's file that can only flush it: a thread that flushes holds one
// while the journal goes on writing, renaming and closing its own.
class FileFlush {
public:
    virtual ~FileFlush() = default;
    // Flushes what was written to the file through any handle to the disk.
    virtual bool sync() = 0;
};

// A journal's file on disk, locked by this process for as long as it holds it: a running
// instance never has its journal taken for an unfinished one. Every call reports failure by
// its result (errno says why) instead of throwing, since a journal that cannot be written must
// never stop a reading from reaching the window. One implementation per platform.
class JournalFile {
public:
    virtual ~JournalFile() = default;

    // These go through JournalFiles(), the file system the journal uses.
    // A new file at `path` (never an existing one), locked. nullptr on failure.
    static std::unique_ptr<JournalFile> Create(const QString& path);
    // An existing file, locked, for taking over. nullptr when it cannot be opened or another
    // process holds it.
    static std::unique_ptr<JournalFile> Open(const QString& path);
    // The file at `path` to append to, made when missing, locked. nullptr on failure.
    static std::unique_ptr<JournalFile> OpenForAppending(const QString& path);
    // Whether a running process holds the file at `path` locked.
    static bool IsHeldElsewhere(const QString& path);

    // Appends all of `bytes` in one write, through to the kernel, or nothing: a write that
    // went through only in part is cut back, so far as the system lets it.
    virtual bool append(const QByteArray& bytes) = 0;
    // Flushes what was written to the disk (the data, and the size that reaches it).
    virtual bool sync() = 0;
    // A handle for flushing this file from another thread; nullptr on failure. It stays on the
    // same file when this object is given another (replaceWith).
    virtual std::shared_ptr<FileFlush> flushHandle() const = 0;
    // `written`, made by Create in the same folder, filled and flushed by the caller, takes this
    // file's name in its place, and this object holds it from then on, still locked; `written`
    // is left holding nothing. On failure both files are as they were. The rename is durable
    // only once the folder is synced (SyncFolder).
    virtual bool replaceWith(JournalFile& written) = 0;
    // Cuts the file back to `size` bytes.
    virtual bool truncate(qint64 size) = 0;
    // Whether the file is still where it was made: a removed folder or file leaves writes
    // going nowhere.
    virtual bool isStillInPlace() const = 0;
    virtual qint64 size() const = 0;
    virtual const QString& path() const = 0;
};

// Every call the journal makes to the file system that changes something, behind one seam: the
// program uses the system's, and the crash tests one that counts the calls, stops having any
// effect at a chosen one (a kill), fails it (EIO, ENOSPC), or keeps only what was synced (a
// power cut).
class JournalFileSystem {
public:
    virtual ~JournalFileSystem() = default;
    virtual std::unique_ptr<JournalFile> create(const QString& path) = 0;
    virtual std::unique_ptr<JournalFile> open(const QString& path) = 0;
    virtual std::unique_ptr<JournalFile> openForAppending(const QString& path) = 0;
    virtual bool isHeldElsewhere(const QString& path) = 0;
    virtual bool remove(const QString& path) = 0;
    // Makes the names made, renamed or removed in `folder` durable.
    virtual bool syncFolder(const QString& folder) = 0;
    // Makes `folder` and those above it where missing.
    virtual bool makeFolder(const QString& folder) = 0;
};

// The system's own, one per platform.
JournalFileSystem& SystemJournalFiles();
// The one in use: the system's unless a test put another in its place.
JournalFileSystem& JournalFiles();
void UseJournalFiles(JournalFileSystem* files); // nullptr: the system's again

// The folder that holds `path`, synced: a file made, renamed or removed there is durable after.
bool SyncFolderOf(const QString& path);

} // namespace journal
