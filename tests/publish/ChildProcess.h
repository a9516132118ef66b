#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace publish_test {

// Runs `argv` to its end with its output appended to `logFile`; throws when it cannot be
// started, fails, or runs past `limit` (it is killed then).
void RunToEnd(const std::vector<std::string>& argv, const std::string& logFile,
              std::chrono::milliseconds limit = std::chrono::seconds(60));

// Starts `argv` with stdout and stderr appended to `logFile`, stdin from /dev/null. The child is
// killed when the thread that started it ends, a crash included.
pid_t Start(const std::vector<std::string>& argv, const std::string& logFile);

// Waits at most `limit` for `pid` to end; true when it did (and was reaped).
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr);

// SIGKILL and reap; nothing is left behind.
void KillAndReap(pid_t pid);

std::string ReadFile(const std::string& path);

} // namespace publish_test
