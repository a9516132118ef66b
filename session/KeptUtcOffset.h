#pragma once

#include <cstdint>
#include <functional>

// The local clock's offset from UTC, looked up at most about once a second. Each lookup asks the
// C library, which looks at the system's time-zone file again: at a reading a millisecond that
// was a file system call a reading. An offset found the same at both ends of a second holds for
// the whole of it, since no zone changes its offset twice within a second; a second with a
// change in it is looked up at each moment, so the change shows from its very millisecond.
// A zone the system is switched to shows within a second.
class KeptUtcOffset {
public:
    using Lookup = std::function<int(std::int64_t msSinceEpoch)>;

    explicit KeptUtcOffset(Lookup lookup) : lookup_(std::move(lookup)) {}

    int at(std::int64_t msSinceEpoch);

private:
    static constexpr std::int64_t kKeptMs = 1000;

    Lookup lookup_;
    // The moments [from_, until_] the kept offset holds for; none at first.
    std::int64_t from_ = 1;
    std::int64_t until_ = 0;
    int offset_ = 0;
};
