#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace journal {

// A journal's file on disk, locked by this process for as long as it holds it: a running
// instance never has its journal taken for an unfinished one. Every call reports failure by
// its result instead of throwing, since a journal that cannot be written must never stop a
// reading from reaching the window. One implementation per platform.
class JournalFile {
public:
    virtual ~JournalFile() = default;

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
    // went through only in part is cut back, so the file never ends in half a piece.
    virtual bool append(const QByteArray& bytes) = 0;
    // Flushes what was written to the disk.
    virtual bool sync() = 0;
    // Makes `bytes` the whole content, safely: written beside, flushed, then put in place,
    // still locked. On failure the file is as it was.
    virtual bool replaceWith(const QByteArray& bytes) = 0;
    // The same with a file already written beside: `written`, made by Create in the same folder,
    // filled and flushed by the caller, takes this file's name in its place, and this object
    // holds it from then on, still locked; `written` is left holding nothing. On failure both
    // files are as they were.
    virtual bool replaceWith(JournalFile& written) = 0;
    // Cuts the file back to `size` bytes.
    virtual bool truncate(qint64 size) = 0;
    // Whether the file is still where it was made: a removed folder or file leaves writes
    // going nowhere.
    virtual bool isStillInPlace() const = 0;
    virtual qint64 size() const = 0;
    virtual const QString& path() const = 0;
};

} // namespace journal
