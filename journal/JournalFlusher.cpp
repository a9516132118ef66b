#include "journal/JournalFlusher.h"

#include <cerrno>
#include <utility>

namespace journal {
namespace {

int ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

} // namespace

JournalFlusher::JournalFlusher(Mode mode) : mode_(mode) {
    if (mode_ == Mode::OwnThread) thread_ = std::thread([this] { loop(); });
}

JournalFlusher::~JournalFlusher() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void JournalFlusher::follow(std::shared_ptr<FileFlush> file, const QString& path) {
    const std::lock_guard lock(mutex_);
    file_ = std::move(file);
    path_ = path;
}

void JournalFlusher::letGo() {
    std::unique_lock lock(mutex_);
    file_.reset();
    path_.clear();
    flushDone_.wait(lock, [this] { return !flushing_; });
}

void JournalFlusher::ask(bool folderToo) {
    std::unique_lock lock(mutex_);
    // Only a flusher with nothing asked waits for an ask. One with a flush asked already waits
    // out its interval or is flushing, and its next flush takes this ask too: waking it at
    // every record (a reading each millisecond) only switched threads for nothing.
    const bool waitingForAsk = asked_ == flushed_;
    ++asked_;
    folderAsked_ = folderAsked_ || folderToo;
    if (mode_ == Mode::Inline) {
        flushAsked(lock);
        return;
    }
    lock.unlock();
    if (waitingForAsk) wake_.notify_all();
}

void JournalFlusher::run(std::function<void()> job) {
    if (mode_ == Mode::Inline) {
        job();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

bool JournalFlusher::caughtUp() const {
    const std::lock_guard lock(mutex_);
    return flushed_ == asked_ && !folderAsked_ && failure_ == 0;
}

int JournalFlusher::takeFailure() {
    const std::lock_guard lock(mutex_);
    return std::exchange(failure_, 0);
}

void JournalFlusher::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || asked_ != flushed_ || !jobs_.empty(); });
        if (asked_ != flushed_) {
            // What is written while one flush waits for the disk goes in the next: one flush
            // per interval at most, however many records came.
            wake_.wait_until(lock, lastBegun_ + kInterval, [this] { return stopping_; });
            flushAsked(lock);
            continue;
        }
        if (stopping_) {
            jobs_.clear(); // what a job would have written is of no use to anyone now
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        jobRunning_ = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        jobRunning_ = false;
    }
}

// Flushes the file, then its folder: a name that reaches the disk never names data that did not.
void JournalFlusher::flushAsked(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t target = asked_;
    const bool folder = std::exchange(folderAsked_, false);
    std::shared_ptr<FileFlush> file = file_;
    const QString path = path_;
    lastBegun_ = std::chrono::steady_clock::now();
    flushing_ = true;
    lock.unlock();
    int error = 0;
    if (file && !file->sync()) error = ErrnoOr(EIO);
    if (error == 0 && folder && !path.isEmpty() && !SyncFolderOf(path)) error = ErrnoOr(EIO);
    file.reset(); // before letGo() hears that the flush is over
    lock.lock();
    flushing_ = false;
    flushDone_.notify_all();
    flushed_ = target;
    if (error != 0 && failure_ == 0) failure_ = error;
}

} // namespace journal
