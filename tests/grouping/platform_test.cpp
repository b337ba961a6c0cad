// The driver's layer over the operating system where it starts an engine
// and where a run is stopped: both ways of starting an engine program leave
// it only its standard streams, on the null device, and say when the program
// could not run; a stop request ends the wait for an engine at once, an
// engine asked to end that does not is ended, and the caught signals get
// their earlier actions back, at the last look at a stop only when none came.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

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

// The two ways the driver can start a program: the one of this build, and
// the one of a C library whose posix_spawn cannot close descriptors.
using StartWay = ProcessId (*)(const std::string&, const std::vector<std::string>&);
struct NamedWay {
    const char* name;
    StartWay start;
};
const NamedWay START_WAYS[] = {{"startHidden", startHidden},
                               {"startHiddenByFork", startHiddenByFork}};

// The value of the last record "<key> ..." of the stand-in engine's calls.
std::string lastRecorded(const ScratchFolder& folder, const std::string& key) {
    std::string value = "(not recorded)";
    for (const std::string& line : split_lines(folder.read("fake_engine_calls.txt"))) {
        if (line.rfind(key + " ", 0) == 0) {
            value = line.substr(key.size() + 1);
        }
    }
    return value;
}

} // namespace

TEST(Platform, TheEngineGetsOnlyItsStandardStreamsOnTheNullDevice) {
    // Descriptors that do not close on exec, as a caller of the driver leaves
    // them: a file well above the standard streams and both ends of a pipe.
    const ScratchFolder folder;
    const FakeEngines engines;
    folder.write("held.txt", "held\n");
    const int file = ::open(folder.dir().file("held.txt").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    const int high = ::fcntl(file, F_DUPFD, 700);
    int pipe_ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const std::string program = engines.program("varncore35_first");
    for (const NamedWay& way : START_WAYS) {
        const ProcessId engine = way.start(program, {program, "a b"});
        ASSERT_NE(engine, NO_PROCESS) << way.name;
        const ProcessState state = waitForProcess(engine, 60LL * 1000, 20);
        EXPECT_TRUE(state.ended && !state.signalled && state.status == 0) << way.name;
        EXPECT_EQ(lastRecorded(folder, "inherited"), "none") << way.name;
        EXPECT_EQ(lastRecorded(folder, "arg"), "[a b]") << way.name;
        for (const char* stream : {"stdin", "stdout", "stderr"}) {
            EXPECT_EQ(lastRecorded(folder, stream), "/dev/null") << way.name << " " << stream;
        }
    }
    for (const int fd : {file, high, pipe_ends[0], pipe_ends[1]}) {
        ::close(fd);
    }
}

TEST(Platform, AProgramThatCannotRunIsNoStartedProcess) {
    // Executable but no program the system can run: the exec fails in the
    // child, and the start says so.
    const ScratchFolder folder;
    folder.write("not_a_program", "no program at all\n");
    const std::string path = folder.dir().file("not_a_program");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    for (const NamedWay& way : START_WAYS) {
        EXPECT_EQ(way.start(path, {path}), NO_PROCESS) << way.name;
        EXPECT_EQ(way.start("not_a_program", {"not_a_program"}), NO_PROCESS) << way.name;
        EXPECT_EQ(way.start(folder.dir().path().string(), {"folder"}), NO_PROCESS) << way.name;
    }
}

TEST(Platform, AStopRequestEndsTheWaitAndTheEngineIsStopped) {
    // An engine that ignores SIGTERM, so that only the end after the grace
    // stops it; the wait limit of an hour is never reached.
    struct Case {
        const char* plan;
        int grace_ms;
        bool ends_itself; // within the grace, on SIGTERM
    };
    const Case cases[] = {{"hang 1\n", 60 * 1000, true}, {"hang 1\nignore_term 1\n", 200, false}};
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
        EXPECT_EQ(stopProcess(engine, c.grace_ms), c.ends_itself) << c.plan;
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

// The lock under which a folder's register is rewritten, while another
// process holds it (here the test, through an open folder of its own): the
// driver waits, says so once the wait has lasted kFolderLockSayMs, and
// takes the lock once it is let go; a stop request ends the wait, also one
// that begins after the request, and nothing is held.
TEST(Platform, AWaitForAFoldersLockIsSaidAndEndsOnAStopRequest) {
    void (*const term_before)(int) = ::signal(SIGTERM, SIG_DFL);
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "a stop request" : "let go");
        const ScratchFolder folder;
        const std::string path = folder.dir().path().string();
        int holder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        catchStopSignals();
        std::atomic<int> said = 0;
        // Once the wait is said: the stop request, or the holder lets go.
        std::thread other([&] {
            EXPECT_TRUE(eventually([&] { return said > 0; }));
            if (stopped) {
                ::kill(::getpid(), SIGTERM); // caught: only noted
            } else {
                ::close(holder);
                holder = -1;
            }
        });
        const int handle = lockFolder(path.c_str(), [&] { ++said; });
        other.join();
        EXPECT_EQ(said, 1);
        if (stopped) {
            EXPECT_EQ(handle, kFolderLockStopped);
            // Asked to stop, a wait that begins ends at once, without a word.
            EXPECT_EQ(lockFolder(path.c_str(), [&] { ++said; }), kFolderLockStopped);
            EXPECT_EQ(said, 1);
            ::close(holder);
        } else {
            EXPECT_GE(handle, 0);
            unlockFolder(handle);
        }
        releaseStopSignals();
    }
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

// The last look at a stop, each case in a child process of its own (a stop
// signal given back its default action ends the process): a request that
// came before it, also one that was blocked when the driver started and came
// then, keeps the signals caught, so that the driver takes the stop path and
// a further SIGTERM is only noted; with none, the signals get their default
// actions back at once, and a SIGTERM that comes after the look ends the
// process.
TEST(Platform, TheLastLookAtAStopLetsTheSignalsGoOnlyWhenNoneCame) {
    struct Case {
        const char* name;
        bool blocked;     // SIGTERM blocked and sent before catchStopSignals
        bool before_look; // SIGTERM sent between the catch and the look
        int ended_by;     // by the SIGTERM sent after the look, or 0: the process lives
    };
    const Case cases[] = {{"no request before the look", false, false, SIGTERM},
                          {"a request before the look", false, true, 0},
                          {"a blocked request from before the catch", true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            start_with_default_signals();
            if (c.blocked) {
                sigset_t term;
                sigemptyset(&term);
                sigaddset(&term, SIGTERM);
                ::sigprocmask(SIG_BLOCK, &term, nullptr);
                ::kill(::getpid(), SIGTERM);
            }
            catchStopSignals();
            if (c.before_look) {
                ::kill(::getpid(), SIGTERM);
            }
            const bool released = releaseStopSignalsUnlessStopped();
            ::kill(::getpid(), SIGTERM);
            ::_exit(released ? 100 : stopSignal());
        }
        // Ending with SIGTERM as its status: caught, and the stop path taken.
        expect_child_ends(child, c.ended_by, SIGTERM);
    }
}
