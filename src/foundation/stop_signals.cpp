#include "foundation/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

// Written by the handler only; sig_atomic_t, so that a read never sees half
// of a write.
volatile std::sig_atomic_t caught = 0;

extern "C" void note_stop_signal(int signal) {
    if (caught == 0) {
        caught = signal;
    }
    // A second stop signal, of either kind, ends the process at once.
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    (void)::sigaction(SIGINT, &by_default, nullptr);
    (void)::sigaction(SIGTERM, &by_default, nullptr);
}

} // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a read or write that the signal meets goes on.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) {
        (void)::sigaction(signal, &action, nullptr);
    }
}

int caught_stop_signal() {
    return caught;
}

void end_by_stop_signal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)std::raise(signal);
    // Not reached for SIGINT and SIGTERM, whose default action ends the
    // process; the shell's status of a process ended by the signal otherwise.
    ::_exit(128 + signal);
}
