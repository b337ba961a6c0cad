#include "foundation/stop_signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Written by the handler only; sig_atomic_t, so that a read never sees half
// of a write.
volatile std::sig_atomic_t caught = 0;
// When the first stop signal came, in milliseconds of the monotonic clock;
// written by the handler before `caught`.
std::atomic<std::int64_t> first_at_ms{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free,
              "the handler may only write a lock-free atomic");

// The monotonic clock in milliseconds (clock_gettime is async-signal-safe).
std::int64_t monotonic_ms() {
    struct timespec now {};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Set by end_at_once_on_stop: a first stop signal then ends the process.
volatile std::sig_atomic_t ending = 0;
// The line that says so, one for each stop signal (index: stop_line_index),
// made before `ending` is set.
constexpr int kStopLines = 3;
std::string* at_end_lines = nullptr;

int stop_line_index(int signal) {
    return signal == SIGINT ? 0 : signal == SIGHUP ? 1 : 2;
}

// Ends the process by `signal` from within its handler: the default action,
// which ends the process once the handler returns and the signal is let in.
void end_from_handler(int signal) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    (void)::sigaction(signal, &by_default, nullptr);
    (void)::kill(::getpid(), signal);
}

// The handler runs with the stop signals blocked, so that it never
// interrupts itself; it calls only async-signal-safe functions.
extern "C" void note_stop_signal(int signal) {
    const int saved_errno = errno;
    const std::int64_t now = monotonic_ms();
    if (caught == 0 && ending != 0) {
        // The run is over and said whatever it had to: say the stop and end.
        caught = signal;
        const std::string& line = at_end_lines[stop_line_index(signal)];
        std::size_t written = 0;
        while (written < line.size()) {
            const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        end_from_handler(signal);
    } else if (caught == 0) {
        first_at_ms.store(now, std::memory_order_relaxed);
        caught = signal;
    } else if (now - first_at_ms.load(std::memory_order_relaxed) >= kRepeatedStopMs) {
        // A second request, made on purpose.
        end_from_handler(signal);
    }
    // A repeat of the first request within kRepeatedStopMs is only noted:
    // the run is already tidying up.
    errno = saved_errno;
}

// The signals that stop a run.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

void catch_stop_signals() {
    // A run that begins to catch the stop signals is not at its end, also in a process forked
    // from one whose run has ended.
    ending = 0;
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // SA_RESTART: a read or write that the signal meets goes on.
    action.sa_flags = SA_RESTART;
    sigset_t let_in;
    sigemptyset(&let_in);
    for (const int signal : kStopSignals) {
        // A signal that the parent left ignored is not meant for this run.
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
            continue;
        }
        (void)::sigaction(signal, &action, nullptr);
        sigaddset(&let_in, signal);
    }
    // One that the parent left blocked would wait, pending, until the process ended with
    // status 0: it is let in, and one that came before is noted now.
    (void)::sigprocmask(SIG_UNBLOCK, &let_in, nullptr);
}

int caught_stop_signal() {
    return caught;
}

int end_at_once_on_stop(const char* before, const char* after) {
    // Made once and never given back: the handler may read them until the process ends.
    static auto* const lines = new std::string[kStopLines];
    for (const int signal : kStopSignals) {
        lines[stop_line_index(signal)] = std::string(before) + std::to_string(signal) + " (" +
                                         stop_signal_name(signal) + ")" + after + "\n";
    }
    at_end_lines = lines;
    // The lines stand before the handler may read them.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // From here a signal that finds nothing caught ends the process; one that came before is
    // read below.
    ending = 1;
    return caught;
}

void keep_running_without_console() {
    (void)std::signal(SIGPIPE, SIG_IGN);
}

const char* stop_signal_name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

void end_by_stop_signal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)std::raise(signal);
    // Not reached for the stop signals, whose default action ends the
    // process; the shell's status of a process ended by the signal otherwise.
    ::_exit(128 + signal);
}

void keep_until_the_process_ends(const void* block) {
    // Never deleted: what it holds goes with the process.
    static auto* const kept = new std::vector<const void*>();
    kept->push_back(block);
}
