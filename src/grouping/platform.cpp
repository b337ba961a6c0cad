#include "grouping/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace grouping {

namespace fs = std::filesystem;

namespace {

constexpr const char* NULL_DEVICE = "/dev/null";

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The argument vector of exec, pointing into `texts`.
std::vector<char*> argumentVector(std::vector<std::string>& texts) {
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& t : texts) {
        argv.push_back(t.data());
    }
    argv.push_back(nullptr);
    return argv;
}

#ifdef GROUPING_SPAWN_CLOSEFROM
// The standard streams of the child on the null device, and no other
// descriptor: those the driver opened close on exec, but those it inherited
// from whoever started it (a pipe a caller waits on to end, say) may not.
bool onlyNullStreams(posix_spawn_file_actions_t& actions) {
    return posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, NULL_DEVICE, O_RDONLY, 0) ==
               0 &&
           posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, NULL_DEVICE, O_WRONLY, 0) ==
               0 &&
           posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, NULL_DEVICE, O_WRONLY, 0) ==
               0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
}
#endif

// ---- Between fork and exec ----
// The child of a fork calls only what is safe there (the driver may have
// threads, whose locks the child inherits held): system calls, no memory
// allocation, no library state.

// Closes the descriptors from `first` to `last` in one system call; false
// where the kernel (before Linux 5.9) or the C library's headers lack it.
bool closeRange(unsigned first, unsigned last) {
#ifdef SYS_close_range
    return first > last || ::syscall(SYS_close_range, first, last, 0U) == 0;
#else
    (void)first;
    (void)last;
    return false;
#endif
}

// Reads a descriptor number from a name of /proc/self/fd; -1 for "." and "..".
int descriptorNamed(const char* name) {
    int fd = 0;
    if (*name == '\0') {
        return -1;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9' || fd > (INT_MAX - 9) / 10) {
            return -1;
        }
        fd = fd * 10 + (*name - '0');
    }
    return fd;
}

// Closes every descriptor above the standard streams that /proc/self/fd
// lists, but `keep`; false when the list cannot be read (no /proc).
bool closeListedDescriptors(int keep) {
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    // The layout of the kernel's linux_dirent64: inode, offset, record
    // length, type, then the name, ended by a zero.
    constexpr size_t kLengthAt = 2 * sizeof(std::uint64_t);
    constexpr size_t kNameAt = kLengthAt + sizeof(unsigned short) + 1;
    alignas(8) char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::close(folder);
            return got == 0;
        }
        unsigned short length = 0;
        for (long at = 0; at < got; at += length) {
            std::memcpy(&length, entries + at + kLengthAt, sizeof length);
            const int fd = descriptorNamed(entries + at + kNameAt);
            if (fd > STDERR_FILENO && fd != keep && fd != folder) {
                ::close(fd);
            }
        }
    }
}

// Closes every descriptor above the standard streams but `keep` (a
// descriptor above them, or -1): in one system call where the kernel offers
// it, else each that /proc/self/fd lists, else each number up to the
// process's limit of open descriptors, `limit`.
void closeAboveStreams(int keep, int limit) {
    const unsigned first = STDERR_FILENO + 1;
    const bool ranged = keep < 0 ? closeRange(first, ~0U)
                                 : closeRange(first, static_cast<unsigned>(keep) - 1) &&
                                       closeRange(static_cast<unsigned>(keep) + 1, ~0U);
    if (ranged || closeListedDescriptors(keep)) {
        return;
    }
    for (int fd = STDERR_FILENO + 1; fd < limit; ++fd) {
        if (fd != keep) {
            ::close(fd);
        }
    }
}

// Opens the null device on the standard stream `target` (left open on exec).
bool nullDeviceOn(int target, int flags) {
    const int fd = ::open(NULL_DEVICE, flags);
    if (fd < 0) {
        return false;
    }
    return fd == target || (::dup2(fd, target) == target && ::close(fd) == 0);
}

// The child's part of startHiddenByFork: the actions the driver caught get
// their default back (as exec gives them) before the signals the parent
// blocked for the fork are let in, so that no handler of the driver's runs in
// the child; then the standard streams go to the null device, every other
// descriptor is closed and the program replaces the child. A failure sends
// its errno through `report`, which closes on exec, and ends the child.
[[noreturn]] void becomeProgram(const char* program, char* const argv[], int report,
                                const sigset_t& parent_mask, int limit) {
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (::sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_DFL &&
            action.sa_handler != SIG_IGN) {
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            ::sigaction(number, &fallback, nullptr);
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &parent_mask, nullptr);
    // The report pipe out of the standard streams' way (a driver started
    // with one of them closed gets its pipe there).
    if (report <= STDERR_FILENO) {
        report = ::fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
    if (report >= 0 && nullDeviceOn(STDIN_FILENO, O_RDONLY) &&
        nullDeviceOn(STDOUT_FILENO, O_WRONLY) && nullDeviceOn(STDERR_FILENO, O_WRONLY)) {
        closeAboveStreams(report, limit);
        ::execve(program, argv, environ);
    }
    const int reason = errno;
    if (report >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(report, &reason, sizeof reason);
    }
    ::_exit(127);
}

// The process's limit of open descriptors, above which none can be open.
int descriptorLimit() {
    const long limit = ::sysconf(_SC_OPEN_MAX);
    return limit < 0 || limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

// The signals that ask the driver to stop, and their actions before it
// caught them.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved_actions[std::size(kStopSignals)];
bool caught = false;

// The stop request: the signal's number, and the pipe whose read end the
// waits watch (both ends close on exec, so no engine inherits them).
volatile std::sig_atomic_t stop_signal = 0;
int stop_pipe[2] = {-1, -1};

void noteStopRequest(int signal_number) {
    const int saved_errno = errno;
    stop_signal = signal_number;
    if (stop_pipe[1] >= 0) {
        const char byte = 1;
        // A full pipe already carries a request; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(stop_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

// The stop signals as a set, to block or let in together.
sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kStopSignals) {
        sigaddset(&set, number);
    }
    return set;
}

// Empties the pipe of earlier requests.
void drainStopPipe() {
    char buffer[64];
    while (stop_pipe[0] >= 0 && ::read(stop_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

// Waits until the descriptor `ends` (or, with none, the time) says the
// process ended, the stop pipe holds a request (when watched), or
// `wait_ms` pass.
void waitForEvent(int ends, bool watch_stop, long long wait_ms, int look_interval_ms) {
    pollfd watch[2];
    nfds_t n = 0;
    int timeout = static_cast<int>(std::min<long long>(wait_ms, INT_MAX));
    if (ends >= 0) {
        watch[n++] = pollfd{ends, POLLIN, 0};
    } else {
        timeout = static_cast<int>(std::min<long long>(wait_ms, std::max(look_interval_ms, 1)));
    }
    if (watch_stop && stop_pipe[0] >= 0) {
        watch[n++] = pollfd{stop_pipe[0], POLLIN, 0};
    }
    // An interrupted poll (a signal) returns early; the caller looks again.
    (void)::poll(watch, n, timeout);
}

ProcessState stateOf(int raw) {
    ProcessState state;
    state.ended = true;
    if (WIFSIGNALED(raw)) {
        state.signalled = true;
        state.status = WTERMSIG(raw);
    } else {
        state.status = WEXITSTATUS(raw);
    }
    return state;
}

} // namespace

ProcessId startHidden(const std::string& program, const std::vector<std::string>& arguments) {
#ifndef GROUPING_SPAWN_CLOSEFROM
    return startHiddenByFork(program, arguments);
#else
    if (!fs::path(program).is_absolute() || !isExecutableFile(program)) {
        return NO_PROCESS;
    }
    std::vector<std::string> texts(arguments); // owned copies the vector points into
    std::vector<char*> argv = argumentVector(texts);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return NO_PROCESS;
    }
    pid_t pid = NO_PROCESS;
    const bool started =
        onlyNullStreams(actions) &&
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : NO_PROCESS;
#endif
}

ProcessId startHiddenByFork(const std::string& program, const std::vector<std::string>& arguments) {
    if (!fs::path(program).is_absolute() || !isExecutableFile(program)) {
        return NO_PROCESS;
    }
    std::vector<std::string> texts(arguments); // owned copies the vector points into
    std::vector<char*> argv = argumentVector(texts);
    const int limit = descriptorLimit();
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return NO_PROCESS;
    }
    sigset_t all;
    sigset_t parent_mask;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &parent_mask);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        becomeProgram(program.c_str(), argv.data(), report[1], parent_mask, limit);
    }
    ::pthread_sigmask(SIG_SETMASK, &parent_mask, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return NO_PROCESS;
    }
    // Nothing to read once the exec closed the pipe: the program runs. An
    // errno read means the child ended without it, and is reaped.
    int reason = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &reason, sizeof reason);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        return NO_PROCESS;
    }
    return pid;
}

ProcessState pollProcess(ProcessId process) {
    int raw = 0;
    pid_t r = 0;
    do {
        r = ::waitpid(process, &raw, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        return ProcessState{};
    }
    if (r < 0) {
        // Not our child any more: nothing is left to wait for.
        ProcessState gone;
        gone.ended = true;
        gone.status = -1;
        return gone;
    }
    return stateOf(raw);
}

namespace {

// A descriptor of the process that becomes readable when it ends, where the
// system offers one (Linux 5.3 and later); -1 otherwise.
int processDescriptor(ProcessId process) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
#else
    (void)process;
    return -1;
#endif
}

// Waits as waitForProcess does; a stop request ends the wait only when
// `watch_stop` is set.
ProcessState waitUntil(ProcessId process, long long limit_ms, int look_interval_ms,
                       bool watch_stop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto left_ms = [&]() {
        const long long waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return std::max(0LL, limit_ms - waited);
    };
    const int ends = processDescriptor(process);
    ProcessState state = pollProcess(process);
    while (!state.ended) {
        if (watch_stop && stopRequested()) {
            state.stop_requested = true;
            break;
        }
        const long long left = left_ms();
        if (left == 0) {
            break;
        }
        waitForEvent(ends, watch_stop, left, look_interval_ms);
        state = pollProcess(process);
    }
    if (ends >= 0) {
        ::close(ends);
    }
    return state;
}

} // namespace

ProcessState waitForProcess(ProcessId process, long long limit_ms, int look_interval_ms) {
    return waitUntil(process, limit_ms, look_interval_ms, true);
}

bool stopProcess(ProcessId process, int grace_ms) {
    constexpr int kLookIntervalMs = 50;
    ::kill(process, SIGTERM);
    if (waitUntil(process, grace_ms, kLookIntervalMs, false).ended) {
        return true;
    }
    ::kill(process, SIGKILL);
    int raw = 0;
    while (::waitpid(process, &raw, 0) < 0 && errno == EINTR) {
    }
    return false;
}

void catchStopSignals() {
    if (stop_pipe[0] < 0 && ::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        stop_pipe[0] = stop_pipe[1] = -1; // the flag alone still stops the search
    }
    drainStopPipe();
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = noteStopRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a read of the console ends on the signal
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
        if (!caught) {
            ::sigaction(kStopSignals[k], nullptr, &saved_actions[k]);
        }
        // A signal ignored when the driver started (nohup, a job in the
        // background) stays ignored.
        if (saved_actions[k].sa_handler != SIG_IGN) {
            ::sigaction(kStopSignals[k], &action, nullptr);
        }
    }
    caught = true;
    // A blocked signal would wait, pending, until the driver ended as if nothing had asked it
    // to stop.
    const sigset_t stops = stopSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

void releaseStopSignals() {
    if (!caught) {
        return;
    }
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
        ::sigaction(kStopSignals[k], &saved_actions[k], nullptr);
    }
    caught = false;
}

bool releaseStopSignalsUnlessStopped() {
    // Blocked, a signal that comes now waits until the actions are given back.
    const sigset_t stops = stopSignalSet();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    const bool released = !stopRequested();
    if (released) {
        releaseStopSignals();
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return released;
}

void keepRunningWithoutConsole() {
    ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() {
    return stop_signal != 0;
}

int stopSignal() {
    return static_cast<int>(stop_signal);
}

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool pathExists(const char* name) {
    std::error_code ec;
    return fs::exists(name, ec);
}

bool isRegularFile(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

bool nameIsTaken(const char* name) {
    struct stat st {};
    return ::lstat(name, &st) == 0;
}

long long fileClockSecond() {
    // The coarse clock is the one the kernel stamps files with; a whole
    // second also covers file systems that keep times in whole seconds.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<long long>(now.tv_sec);
}

bool changedSince(const char* name, long long second) {
    struct stat st {};
    return ::lstat(name, &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<long long>(st.st_ctim.tv_sec) >= second;
}

int createNewFile(const char* name) {
    // O_EXCL never follows a link, nor opens anything that stood there.
    return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int openForReading(const char* name) {
    // A pipe opens without waiting for a writer, and is then refused.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readAll(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool closeDescriptor(int fd) {
    // Linux closes the descriptor even when close reports an error: never
    // closed twice.
    return fd < 0 || ::close(fd) == 0;
}

namespace {

// The standard library's file buffer on the descriptor, moved into the
// stream's own: the stream then reads or writes through this descriptor and
// closes it with itself.
template <class Stream> bool attachTo(Stream& stream, int fd, std::ios::openmode mode) {
    if (fd < 0) {
        return false;
    }
    __gnu_cxx::stdio_filebuf<char> buffer(fd, mode);
    if (!buffer.is_open()) {
        ::close(fd);
        return false;
    }
    *stream.rdbuf() = std::move(buffer);
    stream.clear();
    return stream.is_open();
}

} // namespace

bool attachStream(std::ofstream& out, int fd) {
    return attachTo(out, fd, std::ios::out);
}

bool attachStream(std::ifstream& in, int fd) {
    return attachTo(in, fd, std::ios::in);
}

bool renameFile(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool removeFile(const char* name) {
    std::error_code ec;
    return fs::remove(name, ec);
}

bool makeFolder(const char* name) {
    if (::mkdir(name, 0755) != 0) {
        return false;
    }
    // Changed through the folder opened, never through a link; a folder
    // that its owner may not even read, through its name, never followed.
    struct stat made {};
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (::fstat(fd, &made) == 0) {
            (void)::fchmod(fd, (made.st_mode & 07777) | S_IRWXU);
        }
        ::close(fd);
    } else if (::fstatat(AT_FDCWD, name, &made, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(made.st_mode)) {
        (void)::fchmodat(AT_FDCWD, name, (made.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

std::string folderIdentity(const char* name) {
    struct stat st {};
    if (::lstat(name, &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::string();
    }
    std::ostringstream id;
    id << static_cast<unsigned long long>(st.st_dev) << ':'
       << static_cast<unsigned long long>(st.st_ino);
    struct statx born {};
    if (::statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &born) == 0 &&
        (born.stx_mask & STATX_BTIME) != 0) {
        id << ':' << born.stx_btime.tv_sec << '.' << born.stx_btime.tv_nsec;
    }
    return id.str();
}

void removeEngineResultFolder() {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(ENGINE_RESULT_FOLDER, ec);
    if (ec) {
        return;
    }
    if (fs::is_symlink(st)) {
        fs::remove(ENGINE_RESULT_FOLDER, ec);
    } else if (fs::is_directory(st)) {
        // remove_all never follows a link met inside the folder: it removes
        // the link itself.
        fs::remove_all(ENGINE_RESULT_FOLDER, ec);
    }
}

std::string ownExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) {
        return std::string();
    }
    return exe.parent_path().string();
}

int lockFolder(const char* folder, const std::function<void()>& waiting) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    bool said = false;
    // A run holds the lock for one rewrite: the first tries come soon, then
    // farther apart.
    int pause_ms = 1;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return -1;
        }
        // Said before the stop is looked at: a wait that a stop ends after a
        // moment has said what it waited for.
        if (!said && waiting &&
            Clock::now() - began >= std::chrono::milliseconds(kFolderLockSayMs)) {
            said = true;
            waiting();
        }
        if (stopRequested()) {
            ::close(fd);
            return kFolderLockStopped;
        }
        // A stop request cuts the pause short.
        waitForEvent(-1, true, pause_ms, pause_ms);
        pause_ms = std::min(2 * pause_ms, kFolderLockLookMs);
        if (stopRequested()) {
            ::close(fd);
            return kFolderLockStopped;
        }
    }
    return fd;
}

void unlockFolder(int handle) {
    if (handle >= 0) {
        ::close(handle); // the lock goes with the descriptor
    }
}

RunLockState tryRunLock(const char* name, int& handle, std::string& error) {
    handle = -1;
    error.clear();
    // Opened for writing where the rights allow (a file system that carries
    // out flock with record locks grants an exclusive lock only on a file
    // open for writing), for reading otherwise; never through a link, and a
    // pipe opens without waiting.
    constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A lock file this run makes gets its owner's read and write rights,
    // whatever the umask took away: a later run then opens it for writing too.
    int fd = ::open(name, O_RDWR | O_EXCL | kFlags, 0666);
    if (fd >= 0) {
        struct stat made {};
        if (::fstat(fd, &made) == 0) {
            (void)::fchmod(fd, (made.st_mode & 07777) | S_IRUSR | S_IWUSR);
        }
    } else if (errno == EEXIST) {
        fd = ::open(name, O_RDWR | kFlags, 0666);
    }
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = ::open(name, O_RDONLY | kFlags, 0666);
    }
    if (fd < 0) {
        const int reason = errno;
        struct stat there {};
        if (::lstat(name, &there) == 0 && !S_ISREG(there.st_mode)) {
            return RunLockState::NotOurs;
        }
        error = std::strerror(reason);
        return RunLockState::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return RunLockState::NotOurs;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK) {
            return RunLockState::InUse;
        }
        error = std::strerror(reason);
        return RunLockState::Failed;
    }
    handle = fd;
    return RunLockState::Held;
}

} // namespace grouping
