// The driver's layer over the operating system where a run is stopped: a
// stop request ends the wait for an engine at once, an engine asked to end
// that does not is ended, and the caught signals get their earlier actions
// back.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <string>

#include "grouping/platform.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

// The process id recorded by the stand-in engine once it hangs, 0 before.
int hangingEngine(const ScratchFolder& folder) {
    const std::string calls = folder.read("fake_engine_calls.txt");
    if (calls.find("hangs ") == std::string::npos) {
        return 0;
    }
    const size_t at = calls.find("pid ");
    return std::stoi(calls.substr(at + 4));
}

bool processIsGone(int pid) {
    errno = 0;
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

} // namespace

TEST(Platform, AStopRequestEndsTheWaitAndTheEngineIsStopped) {
    // An engine that ignores SIGTERM, so that only the end after the grace
    // stops it; the wait limit of an hour is never reached.
    struct Case {
        const char* plan;
    };
    const Case cases[] = {{"hang 1\n"}, {"hang 1\nignore_term 1\n"}};
    void (*const term_before)(int) = ::signal(SIGTERM, SIG_DFL);
    for (const Case& c : cases) {
        const ScratchFolder folder;
        const FakeEngines engines;
        folder.write("fake_engine_plan.txt", c.plan);
        const std::string program = engines.program("varncore35_first");
        const ProcessId engine = startHidden(program, {program});
        ASSERT_NE(engine, NO_PROCESS);
        ASSERT_TRUE(eventually([&] { return hangingEngine(folder) != 0; })) << c.plan;

        catchStopSignals();
        EXPECT_FALSE(stopRequested());
        ::raise(SIGTERM); // caught: only noted
        EXPECT_TRUE(stopRequested());
        EXPECT_EQ(stopSignal(), SIGTERM);
        const ProcessState state = waitForProcess(engine, 60LL * 60 * 1000, 1000);
        EXPECT_FALSE(state.ended) << c.plan;
        EXPECT_TRUE(state.stop_requested) << c.plan;
        stopProcess(engine, 200);
        EXPECT_TRUE(processIsGone(engine)) << c.plan;

        // Caught anew, an earlier request is forgotten.
        catchStopSignals();
        EXPECT_FALSE(stopRequested());
        EXPECT_EQ(stopSignal(), 0);
        releaseStopSignals();
    }
    // Released, a signal has its earlier action again.
    EXPECT_EQ(::signal(SIGTERM, term_before), SIG_DFL);
}

TEST(Platform, ASignalIgnoredAtTheStartStaysIgnored) {
    // As nohup starts a program: SIGHUP ignored, so it never stops the run.
    void (*const before)(int) = ::signal(SIGHUP, SIG_IGN);
    catchStopSignals();
    ::raise(SIGHUP);
    EXPECT_FALSE(stopRequested());
    releaseStopSignals();
    EXPECT_EQ(::signal(SIGHUP, before), SIG_IGN);
}
