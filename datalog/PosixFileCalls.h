#pragma once

// The two POSIX calls every file the program holds starts with, retried when a signal cuts
// them short. POSIX only: the Windows files have their own.

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>

namespace datalog {

inline int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// flock() locks belong to the open file, so they hold across the process's threads and end with
// the process, however it ends. False when another open file holds it.
inline bool LockExclusively(int fd) {
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace datalog
