// The signals that a process started by a test begins with, whatever the
// test program was started with: the stop signals and SIGPIPE at their
// default actions and no signal blocked, as a shell at a terminal starts a
// program. A test program started as a background job of a shell ignores
// SIGINT and SIGQUIT, one under nohup SIGHUP, and an ignored signal stays
// ignored across fork and exec (as a blocked one stays blocked), so that an
// engine started from it would never see the stop that a test sends it.
// Every test that starts a process to signal it, or runs engine code that
// catches the stop signals in a child, calls start_with_default_signals()
// in the child first. Not for the test program itself: a test that signals
// its own process sets what it relies on there.
#pragma once

#include <signal.h>

// In a child between fork and exec (or before the code that the child runs):
// only async-signal-safe calls, since the test program may have threads.
inline void start_with_default_signals() {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) {
        (void)::sigaction(number, &by_default, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
}
