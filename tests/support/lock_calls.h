// Stand-ins for the calls through which the engine takes its locks and lets
// a batch file's lock go (LockCallForTests of foundation/work_files.h), as
// systems that refuse locks or fail to close behave; and the lock of a file
// held, or taken once let go, as another process holds or takes it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

// A file system without a lock service: every lock refused.
inline int no_locks(int /*fd*/, int /*operation*/) {
    errno = ENOLCK;
    return -1;
}

// Every lock refused with the error that refused_lock_error holds.
inline int refused_lock_error = 0;
inline int refuse_lock(int /*fd*/, int /*operation*/) {
    errno = refused_lock_error;
    return -1;
}

// Another run holds the lock: the first try finds it held, and the system
// refuses the try after it, the first of the wait.
inline int busy_then_no_locks(int fd, int operation) {
    static bool found_busy = false;
    if (found_busy) {
        found_busy = false;
        return no_locks(fd, operation);
    }
    const int locked = ::flock(fd, operation);
    found_busy = locked != 0 && errno == EWOULDBLOCK;
    return locked;
}

// A closing that fails once the file is closed, as a network file system
// reports a failure to write back what the process wrote.
inline int close_then_fail(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}

// Opens the file at `path` to add to it and locks it exclusively, as another
// process (`flock gen_div.sum sleep 20`) holds it: the descriptor, whose
// closing lets the lock go, or -1 when it cannot.
inline int hold_file_lock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Tries the lock of the file at `path` from a descriptor of its own, as
// another run takes it, until it is held or `within` has passed: the
// descriptor, whose closing lets the lock go, or -1.
inline int take_file_lock_when_let_go(const std::string& path, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    while (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fd;
}
