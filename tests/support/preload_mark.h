// The mark that a test library preloaded into a program (fixed_clock.cpp,
// signal_after_rename.cpp) leaves as the loader takes it: a folder named
// after the program, in the folder that the environment's
// VARNEX_PRELOAD_MARKS names. The test that preloaded the library asks for
// it (Preloaded in tests/support/engine_run.h), and so sees whether the
// library acted in the program at all; without the variable no mark is left.
// The folder is made by mkdir, which neither library stands in for.
#pragma once

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

inline void leave_preload_mark() {
    const char* marks = std::getenv("VARNEX_PRELOAD_MARKS");
    if (marks == nullptr) {
        return;
    }
    char mark[PATH_MAX];
    const int length =
        std::snprintf(mark, sizeof mark, "%s/%s", marks, program_invocation_short_name);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof mark) {
        (void)::mkdir(mark, 0700);
    }
}
