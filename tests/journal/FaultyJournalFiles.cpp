/*
 * Wraps the system's journal files so that every call that changes something first passes through
 * step. step counts the call and, from the plan, an armed trap or a one-shot failure, decides
 * whether it goes ahead, fails or is refused. The FaultyFile and FaultyFlush objects it hands out
 * report each new length, sync and rename against an inode number. From those reports it keeps,
 * for each inode, the bytes last synced and the current length. For each name it keeps which inode
 * it holds now and which it would hold after a power cut. A folder sync copies current names into
 * the durable ones, and cutPower rewrites the disk from them.
 */
#include "tests/journal/FaultyJournalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Gives an empty array when the file can't be opened, so a missing file counts as zero synced
// bytes.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A flush through a handle of its own counts, fails and is modelled as the file's own does.
class FaultyFlush final : public journal::FileFlush {
public:
    FaultyFlush(FaultyJournalFiles& files, std::shared_ptr<journal::FileFlush> real, int inode,
                QString path)
        : files_(files), real_(std::move(real)), inode_(inode), path_(std::move(path)) {}
    // The sync is modelled, not made: whatever the path holds now becomes the synced bytes of the
    // inode taken when the handle was made.
    bool sync() override {
        if (files_.step(QStringLiteral("fdatasync")) != FaultyJournalFiles::Outcome::Go)
            return false;
        files_.synced(inode_, path_);
        return true;
    }

private:
    FaultyJournalFiles& files_;
    std::shared_ptr<journal::FileFlush> real_;
    int inode_;
    QString path_;
};

class FaultyFile final : public journal::JournalFile {
public:
    FaultyFile(FaultyJournalFiles& files, std::unique_ptr<journal::JournalFile> real, int inode)
        : files_(files), real_(std::move(real)), inode_(inode) {}

    // Refused means the run is dead and nothing reaches the file; Failed writes the first half, so
    // 10 bytes leave 5 on disk.
    bool append(const QByteArray& bytes) override {
        switch (files_.step(QStringLiteral("write"))) {
        case FaultyJournalFiles::Outcome::Refused:
            return false;
        case FaultyJournalFiles::Outcome::Failed: {
            // Half of it reached the file before the failure, and was not cut back.
            const int error = errno;
            // errno was saved above and is put back below, since the real append could overwrite
            // the value step set for the caller.
            real_->append(bytes.left(bytes.size() / 2));
            files_.lengthIs(inode_, real_->size());
            errno = error;
            return false;
        }
        case FaultyJournalFiles::Outcome::Go:
            break;
        }
        const bool done = real_->append(bytes);
        // The recorded length follows the real size, so a zero-filled cut pads up to it.
        files_.lengthIs(inode_, real_->size());
        return done;
    }
    bool sync() override {
        if (files_.step(QStringLiteral("fdatasync")) != FaultyJournalFiles::Outcome::Go)
            return false;
        files_.synced(inode_, real_->path());
        return true;
    }
    // The path is captured now, so the handle keeps syncing under this name even if the file is
    // later renamed.
    std::shared_ptr<journal::FileFlush> flushHandle() const override {
        std::shared_ptr<journal::FileFlush> real = real_->flushHandle();
        if (!real) return nullptr;
        return std::make_shared<FaultyFlush>(files_, std::move(real), inode_, real_->path());
    }
    // The cast needs `written` to come from this same file system. The source path is read before
    // the real rename moves it, and this object then adopts the new file's inode for later writes
    // and syncs. Durable names change only on a folder sync.
    bool replaceWith(JournalFile& written) override {
        auto& fresh = static_cast<FaultyFile&>(written);
        if (files_.step(QStringLiteral("rename")) != FaultyJournalFiles::Outcome::Go) return false;
        const QString from = fresh.real_->path();
        if (!real_->replaceWith(*fresh.real_)) return false;
        files_.renamed(from, real_->path(), fresh.inode_);
        inode_ = fresh.inode_;
        return true;
    }
    // Only the recorded length drops; the synced bytes stay, so a cut before the next sync brings
    // them back whole.
    bool truncate(qint64 size) override {
        if (files_.step(QStringLiteral("ftruncate")) != FaultyJournalFiles::Outcome::Go)
            return false;
        const bool done = real_->truncate(size);
        files_.lengthIs(inode_, real_->size());
        return done;
    }
    bool isStillInPlace() const override { return real_->isStillInPlace(); }
    qint64 size() const override { return real_->size(); }
    const QString& path() const override { return real_->path(); }

private:
    FaultyJournalFiles& files_;
    std::unique_ptr<journal::JournalFile> real_;
    int inode_;
};

} // namespace

// Construction installs this as the journal's file system, and destruction uninstalls it.
FaultyJournalFiles::FaultyJournalFiles(Plan plan) : plan_(plan) {
    journal::UseJournalFiles(this);
}

FaultyJournalFiles::~FaultyJournalFiles() {
    journal::UseJournalFiles(nullptr);
}

// A dead run is refused before counting. The one-shot failure and the armed sync are checked
// before the plan, so either can take the plan's call. With Kill at call 3, calls 1 and 2 go, call
// 3 refuses with EIO, and no later call is counted. The write that disarms armedWrite_ still goes
// ahead.
FaultyJournalFiles::Outcome FaultyJournalFiles::step(const QString& what) {
    const std::lock_guard lock(mutex_);
    if (dead_) {
        errno = EIO;
        return Outcome::Refused;
    }
    ++calls_;
    ++callsOf_[what];
    if (!failNext_.isEmpty() && what == failNext_) {
        failNext_.clear();
        hitCall_ = what;
        errno = failNextError_;
        return Outcome::Failed;
    }
    if (armedSync_ && what == QStringLiteral("fdatasync")) {
        hitCall_ = what;
        dead_ = true;
        errno = EIO;
        return Outcome::Refused;
    }
    if (armedWrite_ && what == QStringLiteral("write")) {
        armedWrite_ = false;
        armedSync_ = true;
    }
    if (calls_ != plan_.atCall || plan_.mode == Mode::None) return Outcome::Go;
    hitCall_ = what;
    if (plan_.mode == Mode::Fail) {
        errno = plan_.error;
        return Outcome::Failed;
    }
    dead_ = true;
    if (plan_.mode == Mode::PowerCut) cutPower();
    errno = EIO;
    return Outcome::Refused;
}

// A file that existed starts with its current content as synced and is durable under its name at
// once. A new name is marked durably absent unless it is already known, so a cut removes it.
int FaultyJournalFiles::newInode(const QString& path, bool existed) {
    const std::lock_guard lock(mutex_);
    inodes_.push_back({existed ? Contents(path) : QByteArray(), 0});
    inodes_.back().length = inodes_.back().synced.size();
    const int inode = int(inodes_.size()) - 1;
    if (existed)
        durableNames_[path] = inode;
    else if (!durableNames_.count(path))
        durableNames_[path] = -1;
    names_[path] = inode;
    return inode;
}

// A file that was there before this run is durable as it stands.
int FaultyJournalFiles::inodeAt(const QString& path) {
    const std::lock_guard lock(mutex_);
    const auto known = names_.find(path);
    // A name mapped to -1 (removed or renamed away) gets a fresh inode, not its old one.
    if (known != names_.end() && known->second >= 0) return known->second;
    return newInode(path, QFileInfo::exists(path));
}

// Only current names move; the old target's inode stays durable until the folder is synced, so a
// cut restores it.
void FaultyJournalFiles::renamed(const QString& from, const QString& to, int inode) {
    const std::lock_guard lock(mutex_);
    if (!durableNames_.count(to)) durableNames_[to] = -1;
    names_[from] = -1;
    names_[to] = inode;
}

void FaultyJournalFiles::synced(int inode, const QString& path) {
    const std::lock_guard lock(mutex_);
    inodes_[std::size_t(inode)].synced = Contents(path);
    inodes_[std::size_t(inode)].length = inodes_[std::size_t(inode)].synced.size();
}

void FaultyJournalFiles::lengthIs(int inode, qint64 length) {
    const std::lock_guard lock(mutex_);
    inodes_[std::size_t(inode)].length = length;
}

// step comes first, so a killed or failed create leaves nothing on disk.
std::unique_ptr<journal::JournalFile> FaultyJournalFiles::create(const QString& path) {
    const std::lock_guard lock(mutex_);
    if (step(QStringLiteral("create")) != Outcome::Go) return nullptr;
    std::unique_ptr<journal::JournalFile> real = journal::SystemJournalFiles().create(path);
    if (!real) return nullptr;
    if (!durableNames_.count(path)) durableNames_[path] = -1;
    return std::make_unique<FaultyFile>(*this, std::move(real), newInode(path, false));
}

std::unique_ptr<journal::JournalFile> FaultyJournalFiles::open(const QString& path) {
    const std::lock_guard lock(mutex_);
    if (step(QStringLiteral("open")) != Outcome::Go) return nullptr;
    std::unique_ptr<journal::JournalFile> real = journal::SystemJournalFiles().open(path);
    if (!real) return nullptr;
    return std::make_unique<FaultyFile>(*this, std::move(real), inodeAt(path));
}

std::unique_ptr<journal::JournalFile> FaultyJournalFiles::openForAppending(const QString& path) {
    const std::lock_guard lock(mutex_);
    if (step(QStringLiteral("open")) != Outcome::Go) return nullptr;
    const bool existed = QFileInfo::exists(path);
    // Existence is checked before the real open, which may create the file and would then be taken
    // for one that was already there.
    const int inode = existed ? inodeAt(path) : -1;
    std::unique_ptr<journal::JournalFile> real =
        journal::SystemJournalFiles().openForAppending(path);
    if (!real) return nullptr;
    return std::make_unique<FaultyFile>(*this, std::move(real),
                                        existed ? inode : newInode(path, false));
}

// Changes nothing, so it is neither counted nor faulted.
bool FaultyJournalFiles::isHeldElsewhere(const QString& path) {
    return journal::SystemJournalFiles().isHeldElsewhere(path);
}

bool FaultyJournalFiles::remove(const QString& path) {
    const std::lock_guard lock(mutex_);
    if (step(QStringLiteral("unlink")) != Outcome::Go) return false;
    // Recording the inode before unlinking keeps a file from before the run, with its content, so
    // a cut can bring it back.
    if (QFileInfo::exists(path)) inodeAt(path);
    const bool done = journal::SystemJournalFiles().remove(path);
    if (done) names_[path] = -1;
    return done;
}

bool FaultyJournalFiles::syncFolder(const QString& folder) {
    const std::lock_guard lock(mutex_);
    if (step(QStringLiteral("fsync folder")) != Outcome::Go) return false;
    const QString absolute = QDir(folder).absolutePath();
    // Entries of -1 are copied too. With names {j/a: 2, j/old: -1}, syncing j makes a keep inode 2
    // and a cut delete old.
    for (const auto& [path, inode] : names_)
        if (QFileInfo(path).absolutePath() == absolute) durableNames_[path] = inode;
    return true;
}

bool FaultyJournalFiles::makeFolder(const QString& folder) {
    const std::lock_guard lock(mutex_);
    if (step(QStringLiteral("mkdir")) != Outcome::Go) return false;
    return journal::SystemJournalFiles().makeFolder(folder);
}

// Runs under the lock from step. If 4 bytes were synced and the length is 10, zeroFill writes 4
// bytes plus 6 zero bytes; a length below the synced size still writes all synced bytes.
void FaultyJournalFiles::cutPower() {
    for (const auto& [path, inode] : durableNames_) {
        if (inode < 0) {
            QFile::remove(path);
            continue;
        }
        const Inode& kept = inodes_[std::size_t(inode)];
        QByteArray bytes = kept.synced;
        if (plan_.zeroFill && kept.length > bytes.size())
            bytes += QByteArray(kept.length - bytes.size(), '\0');
        QFile::remove(path);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
}
