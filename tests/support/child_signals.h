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

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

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

// Waits for a forked child and checks how it ended: killed by the signal
// `ended_by`, or, where that is 0, exited with `status`.
inline void expect_child_ends(pid_t child, int ended_by, int status) {
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    if (ended_by != 0) {
        ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw;
        EXPECT_EQ(WTERMSIG(raw), ended_by);
    } else {
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), status);
    }
}
