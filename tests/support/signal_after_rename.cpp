// A library that a test preloads (LD_PRELOAD) into an engine program to send
// the program a signal at one known point of its run: right after a rename
// has put a file in place under a name that ends as the environment's
// VARNEX_SIGNAL_AFTER_RENAME_TO says (the result document taking its name,
// say). The signal is VARNEX_SIGNAL_AFTER_RENAME_SIGNAL (a number), sent to
// the program itself, once, so its handler has run when the rename returns.
// Every other rename only passes through.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using RenameCall = int (*)(const char*, const char*);

bool ends_with(const char* text, const char* end) {
    const std::size_t n = std::strlen(text);
    const std::size_t m = std::strlen(end);
    return m > 0 && n >= m && std::strcmp(text + n - m, end) == 0;
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    static const auto real = reinterpret_cast<RenameCall>(::dlsym(RTLD_NEXT, "rename"));
    const int done = real(from, to);
    const char* name = std::getenv("VARNEX_SIGNAL_AFTER_RENAME_TO");
    const char* signal = std::getenv("VARNEX_SIGNAL_AFTER_RENAME_SIGNAL");
    static bool sent = false;
    if (done == 0 && !sent && name != nullptr && signal != nullptr && ends_with(to, name)) {
        sent = true;
        (void)::kill(::getpid(), std::atoi(signal));
    }
    return done;
}
