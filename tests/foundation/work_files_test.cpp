// The register of work files: a name is free while nothing stands there or
// the file there is still the one a run wrote; only such files are replaced
// or removed, and a user's file under a work name or under the register's
// own name is never touched.
#include "foundation/work_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/stop_signals.h"
#include "support/child_signals.h"
#include "support/lock_calls.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

TEST(WorkFiles, ANameIsFreeOnlyForTheFileARunWrote) {
    TempDir dir;
    const std::string name = dir.file("varnex.ini");
    EXPECT_TRUE(work_file_is_free(name)); // nothing there

    ASSERT_EQ(replace_work_file(name, "written by a run\n"), 1);
    EXPECT_TRUE(work_file_is_free(name));
    ASSERT_EQ(replace_work_file(name, "a second run\n"), 1);
    EXPECT_EQ(read_file(name), "a second run\n");

    // Changed by the user: of the same size, and of another size.
    for (const char* user : {"a secund run\n", "the user's own settings\n"}) {
        SCOPED_TRACE(user);
        write_file(name, user);
        EXPECT_FALSE(work_file_is_free(name));
        EXPECT_EQ(replace_work_file(name, "a third run\n"), 0);
        EXPECT_FALSE(remove_work_file(name));
        EXPECT_EQ(read_file(name), user);
    }
}

TEST(WorkFiles, WhatIsNoRegularFileIsNeverFree) {
    TempDir dir;
    write_file(dir.file("target.txt"), "the user's file\n");
    fs::create_directory(dir.file("groups.txt"));
    fs::create_symlink(dir.file("target.txt"), dir.file("samples.txt"));
    fs::create_symlink("/dev/zero", dir.file("randseed.txt"));
    for (const char* name : {"groups.txt", "samples.txt", "randseed.txt"}) {
        SCOPED_TRACE(name);
        note_work_file(dir.file(name)); // never entered
        EXPECT_FALSE(work_file_is_free(dir.file(name)));
        EXPECT_EQ(replace_work_file(dir.file(name), "x\n"), 0);
        EXPECT_FALSE(remove_work_file(dir.file(name)));
    }
    EXPECT_TRUE(fs::is_directory(dir.file("groups.txt")));
    EXPECT_EQ(read_file(dir.file("target.txt")), "the user's file\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("samples.txt")));
}

TEST(WorkFiles, OnlyTheFilesOfARunAreRemoved) {
    TempDir dir;
    const std::string ours = dir.file("compfinished");
    const std::string theirs = dir.file("compfinished_final");
    ASSERT_EQ(replace_work_file(ours, "true\n"), 1);
    write_file(theirs, "true\n"); // the same bytes, but no run wrote it here
    EXPECT_TRUE(remove_work_file(ours));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_FALSE(remove_work_file(theirs));
    EXPECT_EQ(read_file(theirs), "true\n");
    EXPECT_TRUE(remove_work_file(dir.file("absent.txt"))); // nothing of a run stands there

    // A file that a run wrote, removed by the user, leaves the name free for
    // the user's own file no more than for any other.
    ASSERT_EQ(replace_work_file(ours, "true\n"), 1);
    fs::remove(ours);
    write_file(ours, "the user's\n");
    EXPECT_FALSE(work_file_is_free(ours));
}

TEST(WorkFiles, AUserFileUnderTheRegistersNameIsNeitherReadNorWritten) {
    TempDir dir;
    write_file(dir.file(WORK_FILE_REGISTER), "the user's notes\n");
    const std::string name = dir.file("vxl_run.txt");
    EXPECT_TRUE(work_file_is_free(name));
    EXPECT_EQ(replace_work_file(name, "a run list\n"), 1); // written, but entered nowhere
    EXPECT_EQ(read_file(dir.file(WORK_FILE_REGISTER)), "the user's notes\n");
    EXPECT_FALSE(work_file_is_free(name)); // so a later run finds it in the way
}

TEST(WorkFiles, EachFolderHasItsOwnRegister) {
    TempDir dir;
    fs::create_directory(dir.file("engine"));
    const std::string here = dir.file("vxl_pro.txt");
    const std::string there = dir.file("engine/vxl_pro.txt");
    ASSERT_EQ(replace_work_file(there, "error\n"), 1);
    write_file(here, "error\n");
    EXPECT_TRUE(work_file_is_free(there));
    EXPECT_FALSE(work_file_is_free(here));
    EXPECT_TRUE(fs::exists(dir.file("engine/") + WORK_FILE_REGISTER));
}

TEST(WorkFiles, TheFilesTheProgramsKeepAreKnownUnderEveryName) {
    // "run" is a folder where the programs run, "data" one of the user's;
    // a run wrote a side file of an unusual name into "data".
    TempDir dir;
    fs::create_directories(dir.file("run/sub"));
    fs::create_directory(dir.file("data"));
    ASSERT_EQ(replace_work_file(dir.file("run/varnex.ini"), "ini\n"), 1);
    ASSERT_EQ(replace_work_file(dir.file("data/North1.pop"), "2 North\n"), 1);
    write_file(dir.file("data/notes.txt"), "the user's\n");
    fs::create_symlink(dir.file("run/varnex.ini"), dir.file("data/ini_link"));
    fs::create_hard_link(dir.file("run/varnex.ini"), dir.file("data/ini_hard"));
    fs::create_symlink(dir.file("data/notes.txt"), dir.file("data/notes_link"));
    const std::vector<std::string> run_folders = {dir.file("run")};
    const std::pair<const char*, bool> cases[] = {
        // The register and the lock files, in any folder, there or not.
        {"data/.varnex_work_files", true},
        {"data/.varnex_run_lock", true},
        {"data/.varnex_result_lock", true},
        {"data/.tarsel2_run_lock", true},
        // The work names of a folder where the programs run, written or not
        // yet, under any name of the folder; elsewhere a user's name.
        {"run/varnex.ini", true},
        {"run/sub/../compfinished_final", true},
        {"run/proj_AMO.vxp", true},
        {"data/compfinished_final", false},
        // What a register lists, in any folder.
        {"data/North1.pop", true},
        {"run/North1.pop", false},
        // Another name of a kept file: a link, another hard link.
        {"data/ini_link", true},
        {"data/ini_hard", true},
        // The user's files, and names under which nothing stands.
        {"data/notes.txt", false},
        {"data/notes_link", false},
        {"data/new.gen", false},
    };
    for (const auto& [name, kept] : cases) {
        EXPECT_EQ(kept_by_the_programs(dir.file(name), run_folders), kept) << name;
    }
    // The working folder named as "." (and the empty name) is a folder too.
    const InFolder in_run(dir);
    EXPECT_TRUE(kept_by_the_programs("run/varnex.ini", {"run/"}));
    EXPECT_TRUE(kept_by_the_programs("groups.txt", {""}));
    EXPECT_TRUE(kept_by_the_programs("./groups.txt", {"."}));
    EXPECT_FALSE(kept_by_the_programs("groups.txt", {"run"}));
}

TEST(WorkFiles, FilesNotedAtOnceByManyWritersAreAllEntered) {
    // Eight writers note and remove files in one folder at once, each on an
    // open folder of its own (as separate processes do): every file written
    // is entered with its bytes, and every file removed is forgotten. A
    // register rewritten without the folder's lock loses entries here.
    TempDir dir;
    constexpr int kWriters = 8;
    constexpr int kFiles = 25;
    const auto name = [&](int w, int f) {
        return dir.file("w" + std::to_string(w) + "_" + std::to_string(f) + ".txt");
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int f = 0; f < kFiles; ++f) {
                (void)replace_work_file(name(w, f), "file " + std::to_string(f) + "\n");
                if (f % 5 == 4) {
                    (void)remove_work_file(name(w, f - 1));
                }
            }
        });
    }
    for (std::thread& t : writers) {
        t.join();
    }
    int kept = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int f = 0; f < kFiles; ++f) {
            const bool removed = f % 5 == 3;
            ASSERT_EQ(fs::exists(name(w, f)), !removed) << name(w, f);
            if (!removed) {
                EXPECT_TRUE(work_file_is_free(name(w, f))) << name(w, f); // entered
                ++kept;
            }
        }
    }
    // The header, and one line for each file that stays.
    EXPECT_EQ(split_lines(read_file(dir.file(WORK_FILE_REGISTER))).size(),
              static_cast<std::size_t>(kept) + 1);
}

TEST(WorkFiles, OnlyARegisterThatBeginsWithItsHeaderIsOurs) {
    TempDir dir;
    write_file(dir.file("elsewhere"), "the user's file\n");
    struct Case {
        const char* what;
        void (*make)(const TempDir& dir);
        bool ours;
    };
    const Case cases[] = {
        {"nothing", [](const TempDir&) {}, true},
        {"a register of a run",
         [](const TempDir& d) { ASSERT_EQ(replace_work_file(d.file("x.txt"), "x\n"), 1); }, true},
        {"a user's file",
         [](const TempDir& d) { write_file(d.file(WORK_FILE_REGISTER), "notes\n"); }, false},
        {"an empty file", [](const TempDir& d) { write_file(d.file(WORK_FILE_REGISTER), ""); },
         false},
        {"a folder", [](const TempDir& d) { fs::create_directory(d.file(WORK_FILE_REGISTER)); },
         false},
        {"a link to a register",
         [](const TempDir& d) {
             fs::create_directory(d.file("other"));
             ASSERT_EQ(replace_work_file(d.file("other/x.txt"), "x\n"), 1);
             fs::create_symlink(d.file("other/") + WORK_FILE_REGISTER, d.file(WORK_FILE_REGISTER));
         },
         false},
        {"a pipe",
         [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.file(WORK_FILE_REGISTER).c_str(), 0644), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        c.make(folder);
        EXPECT_EQ(work_register_is_ours(folder.path().string()), c.ours);
    }
}

TEST(WorkFiles, ARunLockIsHeldByOneRunAtATime) {
    TempDir dir;
    auto first = std::make_unique<RunLock>();
    ASSERT_EQ(first->open(dir.path().string()), RunLock::Opened::ready);
    ASSERT_EQ(first->try_hold(), RunLock::Tried::held);
    // Another open of the lock file (another run) finds it held, until the
    // first run's lock goes.
    RunLock second;
    ASSERT_EQ(second.open(dir.path().string()), RunLock::Opened::ready);
    EXPECT_EQ(second.try_hold(), RunLock::Tried::busy);
    first.reset();
    EXPECT_EQ(second.try_hold(), RunLock::Tried::held);
    EXPECT_EQ(read_file(dir.file(kRunLockFile)), ""); // never written
}

TEST(WorkFiles, ARunLockIsNeverTakenThroughALinkOrOnWhatIsNoFile) {
    TempDir dir;
    write_file(dir.file("target.txt"), "the user's file\n");
    const std::string lock = dir.file(kRunLockFile);
    const std::vector<void (*)(const std::string&, const TempDir&)> makers = {
        [](const std::string& l, const TempDir& d) { fs::create_symlink(d.file("target.txt"), l); },
        [](const std::string& l, const TempDir& d) { fs::create_symlink(d.file("absent.txt"), l); },
        [](const std::string& l, const TempDir&) { fs::create_directory(l); },
        [](const std::string& l, const TempDir&) { ASSERT_EQ(::mkfifo(l.c_str(), 0644), 0); },
    };
    for (std::size_t k = 0; k < makers.size(); ++k) {
        SCOPED_TRACE(k);
        makers[k](lock, dir);
        RunLock run;
        EXPECT_EQ(run.open(dir.path().string()), RunLock::Opened::not_ours);
        EXPECT_EQ(run.try_hold(), RunLock::Tried::failed);
        EXPECT_FALSE(fs::exists(dir.file("absent.txt")));
        fs::remove(lock);
    }
    EXPECT_EQ(read_file(dir.file("target.txt")), "the user's file\n");
}

namespace {

// Stand-ins for flock(2), as the system behaves where it refuses locks.
// Where flock is carried out with record locks (network file systems), an
// exclusive lock needs a file open for writing.
int lock_as_record_lock(int fd, int operation) {
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (access != O_WRONLY && access != O_RDWR) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}
// A lock that a signal interrupts once, then is taken.
int interrupted_once(int fd, int operation) {
    static bool interrupted = false;
    interrupted = !interrupted;
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    return ::flock(fd, operation);
}

} // namespace

// A lock that the system refuses is told from a lock that another run holds,
// and says why.
TEST(WorkFiles, ARunLockRefusedIsNoLockHeldByAnotherRun) {
    struct Case {
        const char* what;
        LockCall call;
        bool held_by_another; // a first run holds the folder
        RunLock::Tried tried;
        int error;         // of try_hold
        bool waited_for;   // the wait is tried after it (it would wait for ever on a held lock)
        int error_waiting; // of the wait, which fails
    };
    const Case cases[] = {
        {"flock kept as a record lock", lock_as_record_lock, false, RunLock::Tried::held, 0, false,
         0},
        {"held by another run, record lock", lock_as_record_lock, true, RunLock::Tried::busy, 0,
         false, 0},
        {"no lock service", no_locks, false, RunLock::Tried::failed, ENOLCK, true, ENOLCK},
        {"interrupted once", interrupted_once, false, RunLock::Tried::held, 0, false, 0},
        {"held, the wait refused", busy_then_no_locks, true, RunLock::Tried::busy, 0, true, ENOLCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RunLock first;
        if (c.held_by_another) {
            ASSERT_EQ(first.open(dir.path().string()), RunLock::Opened::ready);
            ASSERT_EQ(first.try_hold(), RunLock::Tried::held);
        }
        const LockCallForTests stand_in(c.call);
        RunLock run;
        ASSERT_EQ(run.open(dir.path().string()), RunLock::Opened::ready);
        EXPECT_EQ(run.try_hold(), c.tried);
        EXPECT_EQ(run.error(), c.error);
        if (c.waited_for) {
            EXPECT_EQ(run.hold_unless([] { return false; }), RunLock::Tried::failed);
            EXPECT_EQ(run.error(), c.error_waiting);
        }
    }
}

// A register whose folder cannot be locked is still rewritten, and standard
// output says why once for the folder.
TEST(WorkFiles, ARegisterIsRewrittenWhereItsFolderCannotBeLocked) {
    TempDir dir;
    const LockCallForTests stand_in(no_locks);
    testing::internal::CaptureStdout();
    ASSERT_EQ(replace_work_file(dir.file("varnex.ini"), "ini\n"), 1);
    ASSERT_EQ(replace_work_file(dir.file("vxl_run.txt"), "list\n"), 1);
    EXPECT_TRUE(remove_work_file(dir.file("varnex.ini")));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(work_file_is_free(dir.file("vxl_run.txt")));
    EXPECT_NE(read_file(dir.file(WORK_FILE_REGISTER)).find("\tvxl_run.txt"), std::string::npos);
    EXPECT_EQ(read_file(dir.file(WORK_FILE_REGISTER)).find("varnex.ini"), std::string::npos);
    const std::string line = "The folder '" + dir.path().string() +
                             "' cannot be locked while its register of work files is rewritten (" +
                             std::strerror(ENOLCK) +
                             "): the register is rewritten without the lock";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once: " << said;
}

namespace {

// Reads what the descriptor gives until the text holds `wanted`, for a
// minute at most (so that a program that never says it fails the test
// instead of hanging it); what was read.
std::string read_until(int fd, const std::string& wanted) {
    std::string read;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (read.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < limit) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[512];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            read.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return read;
}

} // namespace

// While another process holds the lock of a folder's register (here the
// test, through an open folder of its own, as `flock <folder> sleep 20`
// holds it), a run that is to write, remove or enter a work file there
// waits, and says so on standard error once the wait has lasted a moment; a
// stop signal then ends the wait and every later one while the lock is
// held: nothing in the folder is written, removed or entered. Let go, the
// run goes on. (The run is a child process, which catches the stop signals.)
TEST(WorkFiles, AWaitForTheLockOfARegisterIsSaidAndAStopEndsItChangingNothing) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "a stop while it waits" : "let go");
        TempDir dir;
        ASSERT_EQ(replace_work_file(dir.file("varnex.ini"), "the earlier run's\n"), 1);
        ASSERT_EQ(replace_work_file(dir.file("vxl_run.txt"), "the earlier list\n"), 1);
        const std::string register_before = read_file(dir.file(WORK_FILE_REGISTER));
        const int holder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Another open folder than the holder's: its copy goes.
            ::close(holder);
            ::close(said[0]);
            ::dup2(said[1], STDERR_FILENO);
            start_with_default_signals();
            catch_stop_signals();
            const int written = replace_work_file(dir.file("varnex.ini"), "this run's\n");
            const bool removed = remove_work_file(dir.file("vxl_run.txt"));
            const bool entered = note_work_file(dir.file("varnex.ini"));
            ::_exit(written * 4 + (removed ? 2 : 0) + (entered ? 1 : 0));
        }
        ::close(said[1]);
        const std::string waits = "The folder '" + dir.path().string() +
                                  "' is locked by another process (a run of this program or of "
                                  "the grouping driver rewriting its register of work files, "
                                  "say): this run waits until it is let go to rewrite the "
                                  "register\n";
        std::string err = read_until(said[0], waits);
        EXPECT_EQ(err, waits);
        if (stopped) {
            ASSERT_EQ(::kill(child, SIGTERM), 0);
        }
        // Let go, unless a stop is to end the wait that the run said.
        const int raw = end_of_child_waiting_for(child, holder, stopped && err == waits);
        ASSERT_NE(raw, -1);
        err += read_until(said[0], "\n\n"); // to the end: nothing more is said
        ::close(said[0]);
        EXPECT_EQ(err, waits);
        ASSERT_TRUE(WIFEXITED(raw)) << raw;
        if (stopped) {
            EXPECT_EQ(WEXITSTATUS(raw), 0); // nothing written, removed or entered
            EXPECT_EQ(read_file(dir.file("varnex.ini")), "the earlier run's\n");
            EXPECT_EQ(read_file(dir.file("vxl_run.txt")), "the earlier list\n");
            EXPECT_EQ(read_file(dir.file(WORK_FILE_REGISTER)), register_before);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(raw), 4 + 2 + 1);
        EXPECT_EQ(read_file(dir.file("varnex.ini")), "this run's\n");
        EXPECT_FALSE(fs::exists(dir.file("vxl_run.txt")));
        EXPECT_TRUE(work_file_is_free(dir.file("varnex.ini")));
    }
}

namespace {

// The work pages that one run made beside each of `finals` and left when it
// ended without removing them, as SIGKILL leaves them: a child process makes
// them, writes into each as a run goes on writing its pages, and ends at
// once. Their work names, in the order of `finals`, and the child's number.
std::vector<std::string> left_by_ended_run(const std::vector<std::string>& finals, pid_t& child) {
    child = ::fork();
    if (child == 0) {
        for (const std::string& final_path : finals) {
            // Never ended: the process ends first.
            const auto* page = new RunWorkFile(final_path);
            std::ofstream(page->path(), std::ios::app) << "<html> the stopped run's page";
        }
        ::_exit(0);
    }
    int raw = 0;
    EXPECT_EQ(::waitpid(child, &raw, 0), child);
    std::vector<std::string> names;
    for (const std::string& final_path : finals) {
        names.push_back(final_path + ".tmp" + std::to_string(child) + "_0");
    }
    return names;
}

// A run that holds its work page beside `final_path` until the object goes:
// a child process makes the page and waits.
class LiveRun {
  public:
    explicit LiveRun(const std::string& final_path) {
        int made[2];
        int end[2];
        EXPECT_EQ(::pipe(made), 0);
        EXPECT_EQ(::pipe(end), 0);
        child_ = ::fork();
        char mark = 'x';
        if (child_ == 0) {
            ::close(made[0]);
            ::close(end[1]); // so that the test's close ends the wait
            const RunWorkFile page(final_path);
            (void)!::write(made[1], &mark, 1);
            (void)!::read(end[0], &mark, 1); // until the test lets it end
            ::_exit(0);
        }
        ::close(made[1]);
        ::close(end[0]);
        EXPECT_EQ(::read(made[0], &mark, 1), 1);
        ::close(made[0]);
        end_ = end[1];
        work_name_ = final_path + ".tmp" + std::to_string(child_) + "_0";
    }
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;
    ~LiveRun() {
        ::close(end_);
        int raw = 0;
        (void)::waitpid(child_, &raw, 0);
    }
    const std::string& work_name() const { return work_name_; }

  private:
    pid_t child_ = -1;
    int end_ = -1;
    std::string work_name_;
};

// The register's line of the file (its fields, then the name), or an empty
// text.
std::string entry_of(const std::string& folder, const std::string& name) {
    for (const std::string& line : split_lines(read_file(folder + "/" + WORK_FILE_REGISTER))) {
        if (line.size() > name.size() &&
            line.compare(line.size() - name.size(), name.size(), name) == 0 &&
            line[line.size() - name.size() - 1] == '\t') {
            return line;
        }
    }
    return "";
}

// The line with another name after its fields.
std::string renamed_entry(const std::string& line, const std::string& name) {
    return line.substr(0, line.rfind('\t') + 1) + name;
}

} // namespace

// The work pages that runs left in a result folder go when the next work page
// is made there, with their entries, when and only when the register of the
// folder enters each under a plain name as a file that its run held, the file
// under that name is still the very file entered, and no run holds it any
// more. Every other file stays as it is: that of a run that still holds it
// (whatever process number its name bears, as a run in another pid
// namespace's does), a file that took the name of an ended run's page, a
// link, a file never entered or entered by an older build, the files
// outside the folder that a register handed over with it names, a user's
// file that it enters as held under a name that no held work file bears
// (with the file's true identity, which anyone can read), and a pipe that
// it enters as held with no identity.
TEST(WorkFiles, AHeldWorkFilePassesByEveryNameThatIsTaken) {
    TempDir tmp;
    const std::string folder = tmp.file("");
    // A file, a folder and a dangling link stand under the first three names.
    write_file(tmp.file("work.txt"), "the user's file\n");
    fs::create_directory(tmp.file("work_2.txt"));
    fs::create_symlink(tmp.file("nowhere"), tmp.file("work_3.txt"));
    const HeldWorkFile made(folder, {"work", ".txt"});
    EXPECT_EQ(made.path(), tmp.file("work_4.txt"));
    EXPECT_TRUE(fs::is_regular_file(made.path()));
    EXPECT_EQ(fs::file_size(made.path()), 0u);
    EXPECT_EQ(read_file(tmp.file("work.txt")), "the user's file\n");
    EXPECT_TRUE(fs::is_directory(tmp.file("work_2.txt")));
    EXPECT_FALSE(fs::exists(tmp.file("nowhere"))); // the link was not followed
    // A folder that cannot be written gives no name.
    const HeldWorkFile none(tmp.file("missing/"), {"work", ".txt"});
    EXPECT_FALSE(none.made());
    EXPECT_EQ(none.path(), "");
}

TEST(WorkFiles, WorkPagesOfEndedRunsGoWhenTheNextRunMakesOne) {
    TempDir dir;
    const std::string res = dir.file("res");
    fs::create_directory(res);
    const auto in_res = [&](const std::string& name) { return res + "/" + name; };
    write_file(dir.file("target"), "the user's file");
    // A run that still holds its page (its name comes to bear, below, the
    // number of a process that runs nowhere here).
    const LiveRun live(in_res("live.htm"));
    // One run that ended left pages in the result folder, and two files in
    // the folder above it.
    pid_t ended = 0;
    const std::vector<std::string> left = left_by_ended_run(
        {in_res("demo.htm"), in_res("demo.js"), in_res("user.htm"), in_res("linked.htm"),
         dir.file("victim"), dir.file("abs"), in_res("project")},
        ended);
    const std::string pid = std::to_string(ended);
    // A register handed over with the folder names those two from the result
    // folder, with their true identities; no other register names them.
    const std::string outside = read_file(dir.file(WORK_FILE_REGISTER));
    fs::remove(dir.file(WORK_FILE_REGISTER));
    {
        std::ofstream entries(in_res(WORK_FILE_REGISTER), std::ios::app);
        entries << renamed_entry(entry_of(dir.path().string(), "victim.tmp" + pid + "_0"),
                                 "../victim.tmp" + pid + "_0")
                << "\n"
                << renamed_entry(entry_of(dir.path().string(), "abs.tmp" + pid + "_0"),
                                 dir.file("abs.tmp" + pid + "_0"))
                << "\n";
    }
    ASSERT_NE(outside.find("\tvictim.tmp"), std::string::npos) << outside;
    // A file that took the name of a page, and a link in place of another.
    write_file(in_res("user.new"), "the user's page");
    fs::rename(in_res("user.new"), left[2]);
    fs::remove(left[3]);
    fs::create_symlink(dir.file("target"), left[3]);
    const std::string live_name = "live.htm.tmp" + pid + "_1";
    const std::string live_entry = entry_of(res, fs::path(live.work_name()).filename().string());
    ASSERT_FALSE(live_entry.empty());
    fs::rename(live.work_name(), in_res(live_name));
    write_file(in_res(WORK_FILE_REGISTER),
               read_file(in_res(WORK_FILE_REGISTER)) + renamed_entry(live_entry, live_name) + "\n");
    // The user's project, entered as held by its identity, and a pipe under
    // a work name, entered as held with an empty identity.
    const std::string project_entry = entry_of(res, "project.tmp" + pid + "_0");
    ASSERT_FALSE(project_entry.empty());
    fs::rename(left[6], in_res("p.vxp"));
    const std::string pipe_name = "pipe.htm.tmp" + pid + "_0";
    ASSERT_EQ(::mkfifo(in_res(pipe_name).c_str(), 0644), 0);
    write_file(in_res(WORK_FILE_REGISTER), read_file(in_res(WORK_FILE_REGISTER)) +
                                               renamed_entry(project_entry, "p.vxp") + "\n" +
                                               "held\t\t" + pipe_name + "\n");
    // A page that no register enters, and one that an older build entered
    // by its size and checksum when it was made, empty.
    write_file(in_res("stray.htm.tmp" + pid + "_0"), "<html> a page");
    write_file(in_res("old.htm.tmp" + pid + "_0"), "");
    note_work_file(in_res("old.htm.tmp" + pid + "_0"));
    write_file(in_res("old.htm.tmp" + pid + "_0"), "<html> an older build's page");

    struct Case {
        const char* what;
        std::string path;
        bool stays;
    };
    const Case cases[] = {
        {"the document's page of an ended run", left[0], false},
        {"the menu's page of the same run", left[1], false},
        {"a user's file under the name of an ended run's page", left[2], true},
        {"a link under the name of an ended run's page", left[3], true},
        {"a file outside the folder, entered as ../", left[4], true},
        {"a file outside the folder, entered by its absolute path", left[5], true},
        {"the page of a run that holds it still", in_res(live_name), true},
        {"a page that no register enters", in_res("stray.htm.tmp" + pid + "_0"), true},
        {"a page that an older build entered", in_res("old.htm.tmp" + pid + "_0"), true},
        {"a user's file entered as held by its identity", in_res("p.vxp"), true},
        {"a pipe under a work name entered as held with no identity", in_res(pipe_name), true},
    };
    {
        const RunWorkFile page(in_res("demo.htm"));
        ASSERT_TRUE(page.made());
        const std::string entries = read_file(in_res(WORK_FILE_REGISTER));
        for (const Case& c : cases) {
            EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), c.stays) << c.what;
            // A file that went is forgotten; an entry that leads out of the
            // folder is dropped unread.
            const std::string name = fs::path(c.path).filename().string();
            if (!c.stays || c.path == left[4] || c.path == left[5]) {
                EXPECT_EQ(entries.find(name), std::string::npos) << c.what << " in\n" << entries;
            }
        }
    }
    EXPECT_EQ(read_file(left[2]), "the user's page");
    EXPECT_EQ(read_file(dir.file("target")), "the user's file");
    EXPECT_EQ(read_file(left[4]), "<html> the stopped run's page");
    EXPECT_EQ(read_file(left[5]), "<html> the stopped run's page");
    EXPECT_EQ(read_file(in_res("p.vxp")), "<html> the stopped run's page");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(in_res(pipe_name))));
    EXPECT_FALSE(entry_of(res, live_name).empty());
}

// Where the system refuses the lock of a work page, the page of an ended run
// stays, since no run can be seen to have let it go; once locks are taken
// again, the next page removes it.
TEST(WorkFiles, WorkPagesOfEndedRunsStayWhereTheSystemRefusesLocks) {
    TempDir dir;
    pid_t ended = 0;
    const std::vector<std::string> left = left_by_ended_run({dir.file("demo.htm")}, ended);
    {
        const LockCallForTests stand_in(no_locks);
        testing::internal::CaptureStdout();
        const RunWorkFile page(dir.file("demo.htm"));
        (void)testing::internal::GetCapturedStdout();
        EXPECT_TRUE(page.made());
        EXPECT_TRUE(fs::exists(left[0]));
    }
    const RunWorkFile page(dir.file("demo.htm"));
    EXPECT_FALSE(fs::exists(left[0]));
}
