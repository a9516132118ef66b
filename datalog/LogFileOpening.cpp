#include "datalog/LogFileOpening.h"

#include "datalog/OpenedTextCopy.h"
#include "datalog/LogFile.h"
#include "datalog/Replot.h"
#include "datalog/Utf8Text.h"

#include <QByteArray>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace datalog {
namespace {

// The pieces read but not yet parsed, handed from the reading thread to the parsing one. A few
// are enough to keep both busy; more would only hold memory.
class PieceQueue {
public:
    static constexpr std::size_t kMostWaiting = 4;

    // Waits while the queue is full; drops the piece once the parsing was stopped.
    void push(QByteArray piece) {
        std::unique_lock lock(mutex_);
        roomLeft_.wait(lock, [this] { return stopped_ || pieces_.size() < kMostWaiting; });
        if (stopped_) return;
        pieces_.push_back(std::move(piece));
        arrived_.notify_one();
    }
    // The next piece; nullopt once every piece was taken and no more will come, or at a stop.
    std::optional<QByteArray> pop() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return stopped_ || ended_ || !pieces_.empty(); });
        if (stopped_ || pieces_.empty()) return std::nullopt;
        QByteArray piece = std::move(pieces_.front());
        pieces_.pop_front();
        roomLeft_.notify_one();
        return piece;
    }
    // No more pieces will come.
    void end() {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
    }
    // Nothing more is to be parsed: the open was stopped, or has failed.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        pieces_.clear();
        arrived_.notify_all();
        roomLeft_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable roomLeft_;
    std::deque<QByteArray> pieces_;
    bool ended_ = false;
    bool stopped_ = false;
};

// A thread that takes each piece the reading hands it, in order, from a queue of its own: one
// reads the values, one writes the journal. Ended and joined however the reading ends, a thrown
// read error included.
class PieceThread {
public:
    template <class Take> explicit PieceThread(Take take) {
        thread_ = std::thread([this, take] {
            try {
                while (std::optional<QByteArray> piece = queue_.pop())
                    take(*piece);
            } catch (...) {
                failure_ = std::current_exception();
                queue_.stop();
            }
        });
    }
    ~PieceThread() {
        if (thread_.joinable()) {
            queue_.stop();
            thread_.join();
        }
    }
    PieceThread(const PieceThread&) = delete;
    PieceThread& operator=(const PieceThread&) = delete;

    void push(const QByteArray& piece) { queue_.push(piece); } // shared, not copied
    // Waits for every piece to be taken; throws what taking one threw (out of memory).
    void finish() {
        queue_.end();
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    PieceQueue queue_;
    std::thread thread_;
    std::exception_ptr failure_;
};

} // namespace

void ReplotValues::append(float value) {
    if (blocks_.empty() || blocks_.back().size() == kBlockValues) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlockValues);
    }
    blocks_.back().push_back(value);
    ++size_;
}

LogFileOpening::LogFileOpening(QString path, char decimalSeparator, OpenedTextCopy* journal)
    : path_(std::move(path)), decimalSeparator_(decimalSeparator), journal_(journal) {}

// Three threads share the work, which two cores take in about equal parts: this one reads,
// converts and builds the text; one reads the values; one writes the journal.
bool LogFileOpening::run(const TextPiece& text, const Progress& progress) {
    LogFileReader reader(path_);
    if (!progress(0, reader.size())) return false;
    PieceThread values([this](QByteArrayView piece) { readValues(piece); });
    std::optional<PieceThread> journal;
    if (journal_) journal.emplace([this](QByteArrayView piece) { journal_->write(piece); });
    for (;;) {
        const QByteArray piece = reader.next();
        if (piece.isEmpty()) break;
        values.push(piece);
        if (journal) journal->push(piece);
        text(piece);
        if (!progress(reader.bytesRead(), reader.size())) return false;
    }
    values.finish();
    if (journal) {
        journal->finish();
        journal_->finish();
    }
    return true;
}

// The lines of `utf8` as ReplotLog visits them: what follows the last line break is a line only
// when it is not empty, and lines without a comma give nothing.
void LogFileOpening::readValues(QByteArrayView utf8) {
    if (valueError_) return;
    const char* from = utf8.data();
    const char* const end = from + utf8.size();
    while (from < end) {
        const auto* lineBreak =
            static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
        const char* lineEnd = lineBreak ? lineBreak : end;
        std::string_view line(from, std::size_t(lineEnd - from));
        if (!IsAscii(QByteArrayView(line.data(), qsizetype(line.size())))) {
            // The error names the value as the log shows it: malformed bytes as U+FFFD.
            decoded_ =
                DecodedUtf8(QByteArrayView(line.data(), qsizetype(line.size()))).toStdString();
            line = decoded_;
        }
        try {
            if (const std::optional<float> value = ReplotValueOf(line, decimalSeparator_))
                values_.append(*value);
        } catch (const std::runtime_error& error) {
            valueError_ = error.what();
            return;
        }
        if (!lineBreak) return;
        from = lineBreak + 1;
    }
}

} // namespace datalog
