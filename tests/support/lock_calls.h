// Stand-ins for the calls through which the engine takes its locks and lets
// a batch file's lock go (LockCallForTests of foundation/work_files.h), as
// systems that refuse locks or fail to close behave; the lock of a file
// held, or taken once let go, as another process holds or takes it; and a
// watch on the engine's tries of the locks of chosen files (LockWatch), on
// which a test waits to know where a run stands, never on a sleep.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "foundation/work_files.h"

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

// The engine's tries of the lock of one watched file: how many found it held
// by another open file, and how many took it.
struct WatchedLock {
    std::atomic<unsigned long long> device{0};
    std::atomic<unsigned long long> inode{0};
    std::atomic<int> found_held{0};
    std::atomic<int> taken{0};
};
inline WatchedLock watched_locks[4];
// Called, when set, each time the engine takes an exclusive lock, with the
// descriptor locked, before the engine goes on: another run's move at that
// very point.
inline std::function<void(int)> on_lock_taken;
// Called, when set, each time the engine is about to try an exclusive lock,
// with the descriptor to lock: another run's move just before the try.
inline std::function<void(int)> on_lock_try;

// flock(2), counting the exclusive tries of the watched files.
inline int watch_flock(int fd, int operation) {
    if ((operation & LOCK_EX) != 0 && on_lock_try) {
        on_lock_try(fd);
    }
    const int locked = ::flock(fd, operation);
    const int error = errno;
    struct stat st {};
    if ((operation & LOCK_EX) != 0 && ::fstat(fd, &st) == 0) {
        for (WatchedLock& w : watched_locks) {
            if (w.inode != 0 && w.inode == st.st_ino && w.device == st.st_dev) {
                if (locked == 0) {
                    ++w.taken;
                } else if (error == EWOULDBLOCK) {
                    ++w.found_held;
                }
            }
        }
        if (locked == 0 && on_lock_taken) {
            on_lock_taken(fd);
        }
    }
    errno = error;
    return locked;
}

// While it lives, the engine's locks are taken through watch_flock; the
// files to watch are named by watch(). The test's own locks (hold_file_lock,
// take_file_lock_when_let_go) go to flock directly and are not counted.
class LockWatch {
  public:
    LockWatch() : stand_in_(watch_flock) { forget(); }
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;
    ~LockWatch() { forget(); }

    // Watches the file that stands at `path` in `slot` (0 to 3), its counts
    // from 0.
    const WatchedLock& watch(int slot, const std::string& path) const {
        struct stat st {};
        WatchedLock& w = watched_locks[slot];
        w.found_held = 0;
        w.taken = 0;
        if (::stat(path.c_str(), &st) == 0) {
            w.device = st.st_dev;
            w.inode = st.st_ino;
        }
        return w;
    }

  private:
    static void forget() {
        on_lock_taken = nullptr;
        on_lock_try = nullptr;
        for (WatchedLock& w : watched_locks) {
            w.device = 0;
            w.inode = 0;
            w.found_held = 0;
            w.taken = 0;
        }
    }

    LockCallForTests stand_in_;
};

// Waits until `ready()` holds, looking every 10 ms, for a minute at most
// (only so that a run that never gets there fails the test instead of
// hanging it): whether it came to hold.
inline bool comes_to_hold(const std::function<bool()>& ready) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits for the child process that waits for the lock that `holder` (an open
// descriptor of this process) holds, and closes `holder`: before the child
// ends when it is to be let go, after it ends when `held_on` (a stop is to
// end its wait). The child's raw status, or -1 when it cannot be waited for.
inline int end_of_child_waiting_for(pid_t child, int holder, bool held_on) {
    if (!held_on) {
        ::close(holder);
    }
    int raw = 0;
    const bool waited = ::waitpid(child, &raw, 0) == child;
    if (held_on) {
        ::close(holder);
    }
    return waited ? raw : -1;
}
