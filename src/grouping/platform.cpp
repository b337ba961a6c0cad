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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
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

// The standard streams of the child on the null device.
bool nullStreams(posix_spawn_file_actions_t& actions) {
    return posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, NULL_DEVICE, O_RDONLY, 0) ==
               0 &&
           posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, NULL_DEVICE, O_WRONLY, 0) ==
               0 &&
           posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, NULL_DEVICE, O_WRONLY, 0) == 0;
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
    if (!fs::path(program).is_absolute() || !isExecutableFile(program)) {
        return NO_PROCESS;
    }
    std::vector<std::string> texts(arguments); // owned copies the vector points into
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& t : texts) {
        argv.push_back(t.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return NO_PROCESS;
    }
    pid_t pid = NO_PROCESS;
    const bool started = nullStreams(actions) && posix_spawn(&pid, program.c_str(), &actions,
                                                             nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : NO_PROCESS;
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

ProcessState waitForProcess(ProcessId process, long long limit_ms, int look_interval_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto left_ms = [&]() {
        const long long waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return std::max(0LL, limit_ms - waited);
    };
    // A descriptor of the process that becomes readable when it ends, where
    // the system offers one (Linux 5.3 and later).
    int ends = -1;
#ifdef SYS_pidfd_open
    ends = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
#endif
    ProcessState state = pollProcess(process);
    while (!state.ended) {
        const long long left = left_ms();
        if (left == 0) {
            break;
        }
        if (ends >= 0) {
            pollfd watch{ends, POLLIN, 0};
            const int r = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
            if (r < 0 && errno != EINTR) {
                ::close(ends);
                ends = -1;
            }
        } else {
            sleepMilliseconds(
                static_cast<int>(std::min<long long>(left, std::max(look_interval_ms, 1))));
        }
        state = pollProcess(process);
    }
    if (ends >= 0) {
        ::close(ends);
    }
    return state;
}

void stopProcess(ProcessId process) {
    ::kill(process, SIGKILL);
    int raw = 0;
    while (::waitpid(process, &raw, 0) < 0 && errno == EINTR) {
    }
}

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool pathExists(const char* name) {
    std::error_code ec;
    return fs::exists(name, ec);
}

bool removeFile(const char* name) {
    std::error_code ec;
    return fs::remove(name, ec);
}

bool copyFile(const char* from, const char* to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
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

int lockFolder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void unlockFolder(int handle) {
    if (handle >= 0) {
        ::close(handle); // the lock goes with the descriptor
    }
}

} // namespace grouping
