// A library that a test preloads (LD_PRELOAD) into an engine program to send
// the program a signal at one known point of its run: right after a rename
// has put a file in place under a name that ends as the environment's
// VARNEX_SIGNAL_AFTER_RENAME_TO says (the result document taking its name,
// say), or right after the program has created a file whose name ends as
// VARNEX_SIGNAL_AFTER_CREATING says (a side file of the run, while the run
// goes on). A '*' in such a name stands for any text: the path ends with
// what follows it and holds what comes before it (a work name's process
// number, "vxl_run.txt.tmp*_0"). The signal is
// VARNEX_SIGNAL_AFTER_RENAME_SIGNAL (a number), sent
// to the program itself, once, so its handler has run when the call returns.
// With VARNEX_SIGNAL_AT_EXIT set, the signal is sent instead as the program
// exits, once its main has returned and its objects are destroyed (the last
// of the functions that the C library runs at exit). With
// VARNEX_SIGNAL_AT_RELEASE set, it is sent instead right before the process
// that loaded the library first gives SIGINT its default action back (the
// grouping driver letting its stop signals go at the end of its search).
// Every other rename, opening and change of a signal's action only passes
// through. Loaded, the library leaves its mark (preload_mark.h).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "preload_mark.h"

namespace {

using RenameCall = int (*)(const char*, const char*);
using OpenCall = int (*)(const char*, int, ...);
using ActionCall = int (*)(int, const struct sigaction*, struct sigaction*);

// The process that loaded the library: a child that it forks is not it.
pid_t loaded_in = 0;

bool ends_with(const char* text, const char* end) {
    const std::size_t n = std::strlen(text);
    const std::size_t m = std::strlen(end);
    return m > 0 && n >= m && std::strcmp(text + n - m, end) == 0;
}

// Whether `path` ends as `name` says, a '*' in it standing for any text.
bool named(const char* path, const char* name) {
    const char* star = std::strchr(name, '*');
    if (star == nullptr) {
        return ends_with(path, name);
    }
    char before[256] = {};
    const std::size_t length = static_cast<std::size_t>(star - name);
    if (length >= sizeof before) {
        return false;
    }
    std::memcpy(before, name, length);
    const char* at = std::strstr(path, before);
    return at != nullptr && ends_with(at + length, star + 1);
}

// Sends the signal once, when `done` succeeded on a path that ends as the
// environment variable `which` says.
void signal_once(bool done, const char* path, const char* which) {
    static bool sent = false;
    const char* name = std::getenv(which);
    const char* signal = std::getenv("VARNEX_SIGNAL_AFTER_RENAME_SIGNAL");
    if (done && !sent && name != nullptr && signal != nullptr && named(path, name)) {
        sent = true;
        (void)::kill(::getpid(), std::atoi(signal));
    }
}

// Sends the signal as the program exits.
void signal_at_exit() {
    const char* signal = std::getenv("VARNEX_SIGNAL_AFTER_RENAME_SIGNAL");
    if (signal != nullptr) {
        (void)::kill(::getpid(), std::atoi(signal));
    }
}

__attribute__((constructor)) void mark_loaded() {
    leave_preload_mark();
}

// Registered before the program's own objects, so run after their destruction.
__attribute__((constructor)) void arm_signal_at_exit() {
    loaded_in = ::getpid();
    if (std::getenv("VARNEX_SIGNAL_AT_EXIT") != nullptr) {
        (void)std::atexit(signal_at_exit);
    }
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    static const auto real = reinterpret_cast<RenameCall>(::dlsym(RTLD_NEXT, "rename"));
    const int done = real(from, to);
    signal_once(done == 0, to, "VARNEX_SIGNAL_AFTER_RENAME_TO");
    return done;
}

// The engine creates its files through open(2) with the mode given.
extern "C" int open(const char* path, int flags, ...) {
    static const auto real = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list modes;
        va_start(modes, flags);
        mode = static_cast<mode_t>(va_arg(modes, int));
        va_end(modes);
    }
    const int fd = real(path, flags, mode);
    signal_once(fd >= 0 && (flags & O_CREAT) != 0, path, "VARNEX_SIGNAL_AFTER_CREATING");
    return fd;
}

// The driver gives SIGINT its default action back through sigaction(2).
extern "C" int sigaction(int number, const struct sigaction* action, struct sigaction* old) {
    static const auto real = reinterpret_cast<ActionCall>(::dlsym(RTLD_NEXT, "sigaction"));
    static bool sent = false;
    if (!sent && number == SIGINT && action != nullptr && action->sa_handler == SIG_DFL &&
        ::getpid() == loaded_in && std::getenv("VARNEX_SIGNAL_AT_RELEASE") != nullptr) {
        const char* signal = std::getenv("VARNEX_SIGNAL_AFTER_RENAME_SIGNAL");
        if (signal != nullptr) {
            sent = true;
            (void)::kill(::getpid(), std::atoi(signal));
        }
    }
    return real(number, action, old);
}
