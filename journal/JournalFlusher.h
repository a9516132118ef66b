#pragma once

#include "journal/JournalFile.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace journal {

// Where a journal's flushes to the disk run, and the work too long for the thread that writes
// its records (a journal written anew from a large text). On a thread of its own, the writing
// thread never waits for the disk: what was written in the meantime goes in the next flush
// (group commit), which begins at most kInterval after the one before it began. Inline, each
// runs at once on the caller's thread, in order, which the crash tests step through call by call.
//
// A flush that fails is kept for the journal to collect (takeFailure); the journal then writes
// itself anew, since a file that failed a flush cannot be trusted.
class JournalFlusher {
public:
    enum class Mode { Inline, OwnThread };
    static constexpr std::chrono::milliseconds kInterval{250};

    explicit JournalFlusher(Mode mode);
    // What was asked is done first: a clean end leaves everything flushed.
    ~JournalFlusher();
    JournalFlusher(const JournalFlusher&) = delete;
    JournalFlusher& operator=(const JournalFlusher&) = delete;

    // The file flushed from now on (a handle of its own, see JournalFile::flushHandle) and the
    // path whose folder is synced when asked; none: nothing to flush.
    void follow(std::shared_ptr<FileFlush> file, const QString& path);
    // Follows no file, and waits out a flush in progress, after which no handle of the
    // flusher's is open: another file is about to take the followed one's place.
    void letGo();
    // What was written so far, and with `folderToo` the file's name, are to reach the disk.
    void ask(bool folderToo = false);
    // `job` runs after every flush asked before it.
    void run(std::function<void()> job);
    // Everything asked so far is on the disk, none of it failed.
    bool caughtUp() const;
    // The errno of the first flush that failed since the last call; 0 when none did.
    int takeFailure();

private:
    void loop();
    void flushAsked(std::unique_lock<std::mutex>& lock);

    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<FileFlush> file_;
    QString path_;
    std::uint64_t asked_ = 0;
    std::uint64_t flushed_ = 0;
    bool folderAsked_ = false;
    std::deque<std::function<void()>> jobs_;
    bool jobRunning_ = false;
    bool flushing_ = false; // a flush holds a handle of the followed file, unlocked
    std::condition_variable flushDone_;
    bool stopping_ = false;
    int failure_ = 0;
    std::chrono::steady_clock::time_point lastBegun_{};
    std::thread thread_;
};

} // namespace journal
