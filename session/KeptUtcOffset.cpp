#include "session/KeptUtcOffset.h"

int KeptUtcOffset::at(std::int64_t msSinceEpoch) {
    if (msSinceEpoch >= from_ && msSinceEpoch <= until_) return offset_;
    const int offset = lookup_(msSinceEpoch);
    if (lookup_(msSinceEpoch + kKeptMs) == offset) {
        from_ = msSinceEpoch;
        until_ = msSinceEpoch + kKeptMs;
        offset_ = offset;
    }
    return offset;
}
