// The handler of the stop signals, each case in a child process of its own
// (the record of a caught signal lasts as long as the process): the first
// SIGINT, SIGTERM or SIGHUP is noted; a repeat within kRepeatedStopMs, of
// any of them, is the same request and is only noted; a repeat that comes
// later is a second request and ends the process by its default action; a
// signal that was ignored before the signals were caught (SIGINT in a
// background job, SIGHUP under nohup) stays ignored; one that was blocked
// (by the program that started the run) is let in, and noted if it came.
#include "foundation/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_signals.h"

namespace {

struct Delivery {
    int signal;
    long long after_ms; // the wait before it is sent
};

struct HandlerCase {
    const char* name;
    int ignored; // the signal ignored before catch_stop_signals, or 0
    std::vector<Delivery> deliveries;
    int ended_by; // the signal that ends the process, or 0
    int caught;   // caught_stop_signal() afterwards, when the process lives
    // A signal blocked before catch_stop_signals and sent then, so that it is
    // pending when they are caught, or 0.
    int blocked = 0;
};

void PrintTo(const HandlerCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr long long kLater = kRepeatedStopMs + 200;

const HandlerCase kHandlerCases[] = {
    {"one_stop", 0, {{SIGTERM, 0}}, 0, SIGTERM},
    {"sigterm_twice_at_once", 0, {{SIGTERM, 0}, {SIGTERM, 0}}, 0, SIGTERM},
    {"sigint_then_sigterm_at_once", 0, {{SIGINT, 0}, {SIGTERM, 0}}, 0, SIGINT},
    {"three_at_once", 0, {{SIGINT, 0}, {SIGTERM, 0}, {SIGINT, 0}}, 0, SIGINT},
    {"sigint_again_later", 0, {{SIGINT, 0}, {SIGINT, kLater}}, SIGINT, 0},
    {"sigterm_later", 0, {{SIGINT, 0}, {SIGTERM, kLater}}, SIGTERM, 0},
    {"ignored_sigint", SIGINT, {{SIGINT, 0}}, 0, 0},
    {"ignored_sigint_then_sigterm", SIGINT, {{SIGINT, 0}, {SIGTERM, 0}}, 0, SIGTERM},
    {"sigterm_then_ignored_sigint_later", SIGINT, {{SIGTERM, 0}, {SIGINT, kLater}}, 0, SIGTERM},
    // A closed terminal: SIGHUP from the kernel and from the shell at once.
    {"sighup_twice_at_once", 0, {{SIGHUP, 0}, {SIGHUP, 0}}, 0, SIGHUP},
    {"ignored_sighup", SIGHUP, {{SIGHUP, 0}}, 0, 0},
    // A program that blocks the stop signals (for its own threads, say) started the run.
    {"blocked_sigterm_sent_before", 0, {}, 0, SIGTERM, SIGTERM},
    {"blocked_sigterm_then_sigint_later", 0, {{SIGINT, kLater}}, SIGINT, 0, SIGTERM},
};

class StopSignalHandler : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(StopSignalHandler, RepeatsWithinTheIntervalAreTheSameRequest) {
    const HandlerCase& c = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignored or not as the case says, whatever the test program ignores.
        start_with_default_signals();
        if (c.ignored != 0) {
            (void)::signal(c.ignored, SIG_IGN);
        }
        if (c.blocked != 0) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, c.blocked);
            (void)::sigprocmask(SIG_BLOCK, &blocked, nullptr);
            (void)::kill(::getpid(), c.blocked);
        }
        catch_stop_signals();
        for (const Delivery& d : c.deliveries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(d.after_ms));
            (void)::kill(::getpid(), d.signal);
        }
        ::_exit(caught_stop_signal());
    }
    expect_child_ends(child, c.ended_by, c.caught);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, StopSignalHandler, ::testing::ValuesIn(kHandlerCases),
                         [](const ::testing::TestParamInfo<HandlerCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
