/*
 * Routes JournalFile's static calls and SyncFolderOf through whichever JournalFileSystem is
 * installed. The system's own is used while none is installed. UseJournalFiles only stores the
 * pointer, so whoever passes one keeps it alive while it is in use.
 */
#include "journal/JournalFile.h"

#include <QFileInfo>

namespace journal {
namespace {

JournalFileSystem* inUse = nullptr;

} // namespace

JournalFileSystem& JournalFiles() {
    return inUse ? *inUse : SystemJournalFiles();
}

void UseJournalFiles(JournalFileSystem* files) {
    inUse = files;
}

std::unique_ptr<JournalFile> JournalFile::Create(const QString& path) {
    return JournalFiles().create(path);
}

std::unique_ptr<JournalFile> JournalFile::Open(const QString& path) {
    return JournalFiles().open(path);
}

std::unique_ptr<JournalFile> JournalFile::OpenForAppending(const QString& path) {
    return JournalFiles().openForAppending(path);
}

bool JournalFile::IsHeldElsewhere(const QString& path) {
    return JournalFiles().isHeldElsewhere(path);
}

bool SyncFolderOf(const QString& path) {
    // absolutePath gives the folder holding the file, with a relative path resolved against the
    // current folder.
    return JournalFiles().syncFolder(QFileInfo(path).absolutePath());
}

} // namespace journal
