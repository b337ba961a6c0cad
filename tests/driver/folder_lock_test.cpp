// Runs of the engine in one working folder at the same time, and what stands
// under the names of the folder's lock file and register: a run holds the
// folder from before it looks at its work names until it ends, so a second
// run waits for it, and the register of work files stays in step with the
// files; a lock file or a register that is not one of ours stops the run
// before it writes anything. A run holds its project's result folder too,
// so a run of the project from another working folder waits for it.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/varncore35.h"
#include "foundation/work_files.h"
#include "runenv/engine_build.h"
#include "runenv/xml.h"
#include "support/engine_run.h"
#include "support/lock_calls.h"
#include "support/shell_words.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace fs = std::filesystem;

namespace {

const char* const kWaits = "The working folder is in use by another run of varncore";

// The grouped DNA example twice, as p1.vxp with the AMOVA settings s1.vxs and
// as p2.vxp with the mismatch settings s2.vxs (fewer permutations and
// bootstraps, which change nothing here but the time).
void make_two_projects(const TempDir& dir) {
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups";
    for (const char* p : {"p1.vxp", "p2.vxp"}) {
        fs::copy_file(example / "demo.vxp", dir.path() / p);
    }
    write_file(dir.file("s1.vxs"), settings_with(read_file((example / "demo.vxs").string()),
                                                 {{"NumPermutationsAMOVA", "100"}}));
    write_file(dir.file("s2.vxs"),
               settings_with(read_file((example / "mismatch_fits.vxs").string()),
                             {{"NumBootExpDem", "10"}}));
}

// The files of a folder and its subfolders, by path, with their bytes.
std::map<std::string, std::string> folder_files(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path())) {
        if (e.is_regular_file()) {
            files[e.path().string()] = read_file(e.path().string());
        }
    }
    return files;
}

// Every work file of a run that stands in the folder is the one the
// register lists, with its bytes: none was left out of the register or
// entered with bytes it no longer has.
void expect_register_in_step(const TempDir& dir) {
    EXPECT_TRUE(work_register_is_ours(dir.path().string()));
    for (const char* name : kCommandLineRunFiles) {
        EXPECT_TRUE(work_file_is_free(dir.file(name))) << name;
    }
}

// What a run of p1 (the AMOVA) and a run of p2 (the mismatch) put in their
// result documents: each its own analysis, never the other's.
void expect_own_results(const TempDir& dir) {
    const std::string p1 = read_file(dir.file("p1.res/p1.htm"));
    const std::string p2 = read_file(dir.file("p2.res/p2.htm"));
    EXPECT_TRUE(contains(p1, "AMOVA")) << "p1";
    EXPECT_FALSE(contains(p1, "Mismatch")) << "p1";
    EXPECT_TRUE(contains(p2, "Mismatch")) << "p2";
    EXPECT_FALSE(contains(p2, "AMOVA")) << "p2";
}

} // namespace

TEST(FolderLock, TwoRunsAtOnceInOneFolderKeepTheRegisterInStep) {
    TempDir dir;
    make_two_projects(dir);
    const std::string engine = program("varncore35_final");
    const TempDir streams;
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Both runs start together; each records its status and its output.
        std::string both = "(";
        for (const char* k : {"1", "2"}) {
            const std::string out = streams.file(std::string("out") + k);
            both += "(" + shell_quoted(engine) + " p" + k + ".vxp s" + k + ".vxs run_silent > " +
                    shell_quoted(out) + " 2>&1; echo $? > " +
                    shell_quoted(streams.file(std::string("status") + k)) + ") & ";
        }
        both += "wait)";
        ASSERT_EQ(std::system(in_folder(dir.path().string(), both).c_str()), 0);
        for (const char* k : {"1", "2"}) {
            const std::string out = read_file(streams.file(std::string("out") + k));
            EXPECT_EQ(read_file(streams.file(std::string("status") + k)), "0\n") << k << out;
            EXPECT_TRUE(contains(read_file(dir.file(std::string("p") + k + ".res/Varnex_log.txt")),
                                 std::string("Successful run of p") + k + ".vxp"))
                << k;
        }
        expect_register_in_step(dir);
        expect_own_results(dir);
    }
    // A third run alone after them.
    const RunResult third = run_in(dir, "varncore35_final", "p1.vxp s1.vxs run_silent");
    EXPECT_EQ(third.status, 0) << third.out << third.err;
    expect_register_in_step(dir);
}

// A second run in the folder says that it waits and writes nothing until
// the first has ended, then runs; a stop while it waits ends it there, by
// the signal, having written nothing, and standard error says so.
TEST(FolderLock, ASecondRunWaitsAndTouchesNothingUntilTheFirstHasEnded) {
    struct Case {
        const char* what;
        int signal;  // that reaches the run while it waits; 0: the first run ends
        bool ending; // the first run ends right after the signal, with its marker written
    };
    const Case cases[] = {{"the first run ends", 0, true},
                          {"a stop while it waits", SIGINT, false},
                          {"a stop as the first run ends", SIGINT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        make_two_projects(dir);
        // The folder is held as a first run holds it.
        auto first = std::make_unique<RunLock>();
        ASSERT_EQ(first->open(dir.path().string()), RunLock::Opened::ready);
        ASSERT_EQ(first->try_hold(), RunLock::Tried::held);
        // The shell gives its number, which the program takes on.
        const std::string command = in_folder(
            dir.path().string(),
            "echo $$ && exec " + shell_quoted(program("varncore35_final")) + " p1.vxp s1.vxs 2>&1");
        ShellOutput run(command);
        FILE* second = run.stream();
        ASSERT_NE(second, nullptr);
        char line[512];
        ASSERT_NE(std::fgets(line, sizeof line, second), nullptr);
        const pid_t pid = static_cast<pid_t>(std::atol(line));
        // Its first line says that it waits; until the first run ends it
        // has written nothing.
        std::string said;
        while (!contains(said, kWaits) && std::fgets(line, sizeof line, second) != nullptr) {
            said += line;
        }
        EXPECT_TRUE(contains(said, kWaits)) << said;
        for (const char* name : kCommandLineRunFiles) {
            EXPECT_FALSE(fs::exists(dir.file(name))) << name;
        }
        EXPECT_FALSE(fs::exists(dir.file("p1.res")));
        if (c.signal != 0) {
            ASSERT_EQ(::kill(pid, c.signal), 0);
        }
        if (c.ending) {
            // The first run writes its marker, as a run writes it, and lets
            // the folder go; a signal sent just before reaches the waiting
            // run while it sleeps between two tries of the lock, which is
            // free at its next try.
            ASSERT_EQ(replace_work_file(dir.file("compfinished_final"), "true\n"), 1);
        }
        // The folder as the first run leaves it.
        const std::map<std::string, std::string> left = folder_files(dir);
        if (c.ending) {
            first.reset();
        }
        while (std::fgets(line, sizeof line, second) != nullptr) {
            said += line;
        }
        const int raw = run.close();
        if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.signal) << said;
            EXPECT_TRUE(contains(said, "Varncore was stopped by signal 2 (SIGINT) while it waited "
                                       "for the working folder, which another run held: it ran "
                                       "no project and changed no file there\n"))
                << said;
            // Every file stands as the first run left it, its completion
            // marker among them when it wrote one.
            EXPECT_TRUE(folder_files(dir) == left);
            EXPECT_EQ(fs::exists(dir.file("compfinished_final")), c.ending);
            EXPECT_FALSE(fs::exists(dir.file("p1.res")));
            continue;
        }
        EXPECT_EQ(exit_status(raw), 0) << said;
        EXPECT_TRUE(fs::exists(dir.file("p1.res/p1.htm")));
        expect_register_in_step(dir);
    }
}

// A run of a project from another working folder, while a first run holds
// the project's result folder (the test takes its lock, as the first run
// does): it says that it waits and leaves the result folder as it is, then
// runs once the first has ended; a stop while it waits ends it there.
TEST(FolderLock, ARunFromAnotherWorkingFolderWaitsForTheResultFolder) {
    struct Case {
        const char* what;
        bool stopped; // SIGTERM reaches the run while it waits
        bool ending;  // the first run ends (right after the signal, when there is one)
    };
    const Case cases[] = {{"the first run ends", false, true},
                          {"a stop while it waits", true, false},
                          {"a stop as the first run ends", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        make_two_projects(dir);
        fs::create_directory(dir.file("p1.res"));
        const std::string first_log = "the first run's log\n";
        write_file(dir.file("p1.res/Varnex_log.txt"), first_log);
        auto first = std::make_unique<RunLock>();
        ASSERT_EQ(first->open(dir.file("p1.res"), kResultLockFile), RunLock::Opened::ready);
        ASSERT_EQ(first->try_hold(), RunLock::Tried::held);
        // The shell gives its number, which the program takes on.
        const TempDir other;
        const std::string command = in_folder(
            other.path().string(), "echo $$ && exec " + shell_quoted(program("varncore35_final")) +
                                       " " + shell_quoted(dir.file("p1.vxp")) + " " +
                                       shell_quoted(dir.file("s1.vxs")) + " 2>&1");
        ShellOutput run(command);
        FILE* second = run.stream();
        ASSERT_NE(second, nullptr);
        char line[512];
        ASSERT_NE(std::fgets(line, sizeof line, second), nullptr);
        const pid_t pid = static_cast<pid_t>(std::atol(line));
        const std::string waits = "The result folder '" + dir.file("p1.res/") +
                                  "' is in use by another run of varncore: this run waits until "
                                  "that one has ended";
        std::string said;
        while (!contains(said, waits) && std::fgets(line, sizeof line, second) != nullptr) {
            said += line;
        }
        EXPECT_TRUE(contains(said, waits)) << said;
        // Meanwhile it has begun no log of its own and no page there.
        EXPECT_EQ(read_file(dir.file("p1.res/Varnex_log.txt")), first_log);
        EXPECT_FALSE(fs::exists(dir.file("p1.res/p1.htm")));
        if (c.stopped) {
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
        }
        if (c.ending) {
            first.reset();
        }
        while (std::fgets(line, sizeof line, second) != nullptr) {
            said += line;
        }
        const int raw = run.close();
        if (c.stopped) {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << said;
            EXPECT_TRUE(contains(said, "Project '" + dir.file("p1.vxp") +
                                           "' was stopped while it waited for its result folder"))
                << said;
            EXPECT_EQ(read_file(dir.file("p1.res/Varnex_log.txt")), first_log);
            EXPECT_FALSE(fs::exists(dir.file("p1.res/p1.htm")));
            EXPECT_FALSE(fs::exists(other.file("compfinished_final")));
        } else {
            EXPECT_EQ(exit_status(raw), 0) << said;
            EXPECT_TRUE(contains(read_file(dir.file("p1.res/Varnex_log.txt")),
                                 "Successful run of " + dir.file("p1.vxp")));
            EXPECT_TRUE(contains(read_file(dir.file("p1.res/p1.htm")), "AMOVA"));
        }
        // The lock file stands, empty, in the result folder.
        EXPECT_EQ(read_file(dir.file("p1.res/") + kResultLockFile), "");
    }
}

// Another process holds the lock of the working folder itself, under which
// runs of the engine and of the grouping driver rewrite its register of work
// files (the test takes it through an open folder of its own, as `flock .
// sleep 20` takes it), when a run starts there after a complete one: the run
// says on standard error that it waits, and until it is let go writes
// nothing. A stop while it waits ends it there, by the signal, with every
// file of the folder as the earlier run left it, its completion marker
// among them; let go, it runs.
TEST(FolderLock, ARunWaitsForTheLockOfTheWorkingFolderItselfUntilLetGoOrStopped) {
    const std::string waits =
        "The working folder is locked by another process (a run of this program or of the "
        "grouping driver rewriting its register of work files, say): this run waits until it is "
        "let go to rewrite the register\n";
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "a stop while it waits" : "let go");
        TempDir dir;
        make_two_projects(dir);
        const RunResult earlier = run_in(dir, "varncore35_final", "p1.vxp s1.vxs run_silent");
        ASSERT_EQ(earlier.status, 0) << earlier.out << earlier.err;
        ASSERT_TRUE(fs::exists(dir.file("compfinished_final")));
        const std::map<std::string, std::string> before = folder_files(dir);
        const int holder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        const TempDir streams;
        // Made before the child starts: it only calls the system between
        // fork and exec.
        const std::string command = in_folder(
            dir.path().string(),
            "exec " + shell_quoted(program("varncore35_final")) + " p1.vxp s1.vxs run_silent > " +
                shell_quoted(streams.file("out")) + " 2> " + shell_quoted(streams.file("err")));
        const pid_t child = start_shell(command);
        ASSERT_GE(child, 0);
        // Bounded only so that a run that never says it fails the test
        // instead of hanging it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!contains(read_file(streams.file("err")), waits) &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string said = read_file(streams.file("err"));
        EXPECT_EQ(said, waits);
        // Meanwhile it has written nothing.
        EXPECT_TRUE(folder_files(dir) == before);
        if (stopped) {
            ASSERT_EQ(::kill(child, SIGTERM), 0);
        }
        // Let go, unless a stop is to end the wait that the run said.
        const int raw = end_of_child_waiting_for(child, holder, stopped && contains(said, waits));
        ASSERT_NE(raw, -1);
        const std::string err = read_file(streams.file("err"));
        if (stopped) {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << raw << "\n" << err;
            EXPECT_EQ(err, waits + "Varncore was stopped by signal 15 (SIGTERM) while it waited "
                                   "for the working folder, which another process held: it ran "
                                   "no project and changed no file there\n");
            EXPECT_TRUE(folder_files(dir) == before);
            EXPECT_TRUE(fs::exists(dir.file("compfinished_final")));
            continue;
        }
        EXPECT_EQ(exit_status(raw), 0) << err;
        EXPECT_EQ(err, waits);
        EXPECT_TRUE(
            contains(read_file(dir.file("p1.res/Varnex_log.txt")), "Successful run of p1.vxp"));
        expect_register_in_step(dir);
    }
}

TEST(FolderLock, ALockFileOrARegisterThatIsNotOursStopsTheRunBeforeItStarts) {
    // Under the lock file's name, or the register's: a link, a folder or a
    // pipe; under the register's also a user's file. The run ends with
    // status 1 naming it, writes no file, and leaves it as it was.
    struct Case {
        const char* name;
        const char* what;
    };
    const Case cases[] = {
        {kRunLockFile, "link"},       {kRunLockFile, "folder"},       {kRunLockFile, "pipe"},
        {WORK_FILE_REGISTER, "link"}, {WORK_FILE_REGISTER, "folder"}, {WORK_FILE_REGISTER, "pipe"},
        {WORK_FILE_REGISTER, "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as a " + c.what);
        TempDir dir;
        make_two_projects(dir);
        const std::string name = dir.file(c.name);
        const std::string users = "the user's notes\n";
        write_file(dir.file("target.txt"), users);
        const std::string what(c.what);
        if (what == "link") {
            fs::create_symlink(dir.file("target.txt"), name);
        } else if (what == "folder") {
            fs::create_directory(name);
        } else if (what == "pipe") {
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        } else {
            write_file(name, users);
        }
        const RunResult r = run_in(dir, "varncore35_final", "p1.vxp s1.vxs run_silent");
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, std::string("The file '") + c.name +
                                        "' in the working folder was not written by a run of "
                                        "this program: it is left as it is."))
            << r.out;
        for (const char* written : kCommandLineRunFiles) {
            EXPECT_FALSE(fs::exists(dir.file(written))) << written;
        }
        EXPECT_FALSE(fs::exists(dir.file("p1.res")));
        EXPECT_EQ(read_file(dir.file("target.txt")), users);
        const fs::file_status st = fs::symlink_status(name);
        EXPECT_EQ(st.type(), what == "link"     ? fs::file_type::symlink
                             : what == "folder" ? fs::file_type::directory
                             : what == "pipe"   ? fs::file_type::fifo
                                                : fs::file_type::regular);
        if (what == "file") {
            EXPECT_EQ(read_file(name), users);
        }
        // The lock file (a regular file when the register is in the way)
        // is never written.
        if (std::string(c.name) == WORK_FILE_REGISTER) {
            EXPECT_EQ(read_file(dir.file(kRunLockFile)), "");
        }
    }
}

TEST(FolderLock, SomethingElseUnderTheResultFoldersLockNameEndsTheBatchThere) {
    // A link, a folder or a pipe under the lock file's name in the result
    // folder: the project is not run (status 2), the earlier log stays, and
    // so does what stands there.
    for (const char* what : {"link", "folder", "pipe"}) {
        SCOPED_TRACE(what);
        TempDir dir;
        make_two_projects(dir);
        fs::create_directory(dir.file("p1.res"));
        write_file(dir.file("p1.res/Varnex_log.txt"), "the earlier log\n");
        write_file(dir.file("target.txt"), "the user's notes\n");
        const std::string name = dir.file("p1.res/") + kResultLockFile;
        const std::string kind(what);
        if (kind == "link") {
            fs::create_symlink(dir.file("target.txt"), name);
        } else if (kind == "folder") {
            fs::create_directory(name);
        } else {
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        }
        const RunResult r = run_in(dir, "varncore35_final", "p1.vxp s1.vxs run_silent");
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, std::string("The file '") + kResultLockFile +
                                        "' in the result folder 'p1.res/' of project 'p1.vxp' "
                                        "was not written by a run of this program: it is left "
                                        "as it is. Rename or remove it; the batch ends here"))
            << r.err;
        EXPECT_EQ(read_file(dir.file("p1.res/Varnex_log.txt")), "the earlier log\n");
        EXPECT_FALSE(fs::exists(dir.file("p1.res/p1.htm")));
        EXPECT_EQ(read_file(dir.file("target.txt")), "the user's notes\n");
        const fs::file_status st = fs::symlink_status(name);
        EXPECT_EQ(st.type(), kind == "link"     ? fs::file_type::symlink
                             : kind == "folder" ? fs::file_type::directory
                                                : fs::file_type::fifo);
    }
}

// A lock that the system refuses is not taken for a lock held by another
// run: the run says why, and goes on without holding the folder, unless
// another run is known to hold it. (The run is started in this test
// program, where the lock call can be replaced; its project is absent, so
// it stops right after its run list is written.)
TEST(FolderLock, ALockThatTheSystemRefusesIsSaidWithWhatTheRunDoes) {
    const std::string refused = "The lock file '" + std::string(kRunLockFile) +
                                "' in the working folder cannot be locked (" +
                                std::strerror(ENOLCK) + ")";
    struct Case {
        const char* what;
        LockCall call;
        bool held_by_another;
        std::vector<std::string> said; // in this order
        bool goes_on;                  // the run list is written, the project looked for
    };
    const Case cases[] = {
        {"no lock service",
         no_locks,
         false,
         {refused + ": this run goes on without holding the folder, so one run at a time in "
                    "this folder is not ensured"},
         true},
        {"held by another run, the wait refused",
         busy_then_no_locks,
         true,
         {kWaits, refused + ", aborting varncore"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const InFolder here(dir);
        RunLock first;
        if (c.held_by_another) {
            ASSERT_EQ(first.open(dir.path().string()), RunLock::Opened::ready);
            ASSERT_EQ(first.try_hold(), RunLock::Tried::held);
        }
        const LockCallForTests stand_in(c.call);
        char program_name[] = "varncore35_final";
        char project[] = "absent.vxp";
        char silent[] = "run_silent";
        char* argv[] = {program_name, project, silent, nullptr};
        testing::internal::CaptureStdout();
        const int status =
            varncore_main(3, argv, EngineBuild{"compfinished_final", false, "varncore35_final"});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, EXIT_NOTHING_RUN) << out;
        std::size_t at = 0;
        for (const std::string& line : c.said) {
            at = out.find(line, at);
            ASSERT_NE(at, std::string::npos) << "not said: " << line << "\n" << out;
        }
        EXPECT_EQ(contains(out, "Project file 'absent.vxp' does not exist"), c.goes_on) << out;
        EXPECT_EQ(fs::exists(dir.file("vxl_run.txt")), c.goes_on);
        EXPECT_EQ(read_file(dir.file(kRunLockFile)), "");
    }
}

// A run that goes on without the lock says so in its project's log too: an
// engine run that the grouping driver starts writes its standard output to
// the null device, so the log is where its user finds it.
TEST(FolderLock, ALockThatTheSystemRefusesIsSaidInTheProjectsLog) {
    // The project run in this process stamps the document's start time; the
    // tests after this one find it as the program started.
    struct KeepStartTime {
        my_string saved = TXmlTag::time;
        ~KeepStartTime() { TXmlTag::time = saved; }
    } const keep_start_time;
    TempDir dir;
    const InFolder here(dir);
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_diversity";
    fs::copy_file(example / "dna_diversity.vxp", dir.path() / "p.vxp");
    write_file(dir.file("s.vxs"),
               settings_with(read_file((example / "summary.vxs").string()), {{"TaskNumber", "1"}}));
    const LockCallForTests stand_in(no_locks);
    char program_name[] = "varncore35_final";
    char project[] = "p.vxp";
    char settings[] = "s.vxs";
    char silent[] = "run_silent";
    char* argv[] = {program_name, project, settings, silent, nullptr};
    testing::internal::CaptureStdout();
    const int status =
        varncore_main(4, argv, EngineBuild{"compfinished_final", false, "varncore35_final"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    const std::string said = "The lock file '" + std::string(kRunLockFile) +
                             "' in the working folder cannot be locked (" + std::strerror(ENOLCK) +
                             "): this run goes on without holding the folder";
    EXPECT_TRUE(contains(out, said)) << out;
    const std::string log = read_file(dir.file("p.res/Varnex_log.txt"));
    // The reporter numbers its messages over the life of the process: the
    // tests run before this one in the same process may have raised it.
    EXPECT_TRUE(
        in_order(log, {"Log file path: ", "#[WARNING # ", "] from function \"RunLock::try_hold()\"",
                       said, "Successful run of p.vxp"}))
        << log;
    EXPECT_EQ(occurrences(log, said), 1) << log;
}
