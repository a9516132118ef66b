#pragma once

#include "journal/JournalFile.h"

#include <QString>

#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <vector>

// The journal's file system for crash tests: the system's own, with every call that changes
// something counted, and at one chosen call one of
//   Kill:     that call and every later one has no effect, as if the process died before it;
//   Fail:     that call fails with the given errno (a write first writes half), once;
//   PowerCut: as Kill, and the disk then keeps only what was synced: each file's data as of its
//             last sync (the rest cut off, or zero bytes in its place), and each name as of its
//             folder's last sync (a file made since is gone; one renamed over or removed since
//             is back as it was).
// Syncs are modelled, not made: what a cut keeps is the model's, and a real sync would only make
// the sweeps wait on the disk.
class FaultyJournalFiles final : public journal::JournalFileSystem {
public:
    enum class Mode { None, Kill, Fail, PowerCut };
    struct Plan {
        Mode mode = Mode::None;
        int atCall = 0;        // 1 for the first call
        int error = 0;         // for Fail
        bool zeroFill = false; // for PowerCut: unsynced data reads as zero bytes, not cut off
    };

    explicit FaultyJournalFiles(Plan plan);
    ~FaultyJournalFiles() override;

    // Kills the run now: no later call has any effect.
    void kill() {
        const std::lock_guard lock(mutex_);
        dead_ = true;
    }
    // Kills the run at the first fdatasync after the next write, whatever the plan says.
    void killAtSyncAfterNextWrite() {
        const std::lock_guard lock(mutex_);
        armedWrite_ = true;
    }

    // Fails the next call of the kind `what` ("write", "fdatasync", ...) with `error`, once.
    void failNext(const QString& what, int error) {
        const std::lock_guard lock(mutex_);
        failNext_ = what;
        failNextError_ = error;
    }

    int calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // How many calls of the kind `what` were made.
    int calls(const QString& what) const {
        const std::lock_guard lock(mutex_);
        const auto found = callsOf_.find(what);
        return found == callsOf_.end() ? 0 : found->second;
    }
    bool dead() const {
        const std::lock_guard lock(mutex_);
        return dead_;
    }
    // What the call at the plan's point was, for the report.
    const QString& hitCall() const { return hitCall_; }

    std::unique_ptr<journal::JournalFile> create(const QString& path) override;
    std::unique_ptr<journal::JournalFile> open(const QString& path) override;
    std::unique_ptr<journal::JournalFile> openForAppending(const QString& path) override;
    bool isHeldElsewhere(const QString& path) override;
    bool remove(const QString& path) override;
    bool syncFolder(const QString& folder) override;
    bool makeFolder(const QString& folder) override;

    // Used by the files it hands out.
    enum class Outcome { Go, Refused, Failed };
    Outcome step(const QString& what);
    int newInode(const QString& path, bool existed);
    int inodeAt(const QString& path);
    void renamed(const QString& from, const QString& to, int inode);
    void synced(int inode, const QString& path);
    void lengthIs(int inode, qint64 length);

private:
    void cutPower();

    struct Inode {
        QByteArray synced;
        qint64 length = 0;
    };

    // The journal's flushes may come from a thread of their own.
    mutable std::recursive_mutex mutex_;
    Plan plan_;
    int calls_ = 0;
    std::map<QString, int> callsOf_;
    QString failNext_;
    int failNextError_ = 0;
    bool dead_ = false;
    bool armedWrite_ = false;
    bool armedSync_ = false;
    QString hitCall_;
    std::vector<Inode> inodes_;
    std::map<QString, int> names_;        // the names as they are: -1 for none
    std::map<QString, int> durableNames_; // the names as a power cut would leave them
};
