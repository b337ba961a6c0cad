// Test support for the grouping driver: a scratch working folder that the
// test enters and leaves again (the driver's files all lie in the working
// directory), in-memory logs and console for the driver's streams, an
// analysis object over a population set of the test's choosing, a folder
// of stand-in engine programs, and a program started in a folder of the
// test whose process the test can signal.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grouping/driver_logs.h"
#include "grouping/frontier.h"
#include "grouping/work_files.h"
#include "support/child_signals.h"
#include "support/tempdir.h"

// A folder holding the stand-in engine under the three engine program names
// (or none of them).
class FakeEngines {
  public:
    explicit FakeEngines(const std::string& sub = "engines", bool with_programs = true)
        : folder_(dir_.path() / sub) {
        std::filesystem::create_directories(folder_);
        for (const char* name :
             {"varncore35_first", "varncore35_final", "varncore35_final_nogeo"}) {
            if (with_programs) {
                std::filesystem::copy_file(GROUPING_FAKE_ENGINE, folder_ / name);
            }
        }
    }
    std::string folder() const { return folder_.string(); }
    std::string program(const char* name) const { return (folder_ / name).string(); }

  private:
    TempDir dir_;
    std::filesystem::path folder_;
};

// A copy of the driver program beside the stand-in engines, so that the
// program runs them (it takes the engine programs from its own folder), with
// the offline map script that the build puts beside the driver.
class DriverBesideFakeEngines {
  public:
    DriverBesideFakeEngines() {
        std::filesystem::copy_file(GROUPING_PROGRAM, engines.folder() + "/tarsel2_console");
        const std::filesystem::path script =
            std::filesystem::path(GROUPING_PROGRAM).parent_path() / "tarsel2_map.js";
        if (std::filesystem::exists(script)) {
            std::filesystem::copy_file(script, engines.folder() + "/tarsel2_map.js");
        }
    }
    std::string program() const { return engines.program("tarsel2_console"); }

    FakeEngines engines;
};

// Enters a fresh folder for the life of the object.
class ScratchFolder {
  public:
    ScratchFolder() : home_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { std::filesystem::current_path(home_); }

    const TempDir& dir() const { return dir_; }
    // Writes a file of the folder.
    void write(const std::string& name, const std::string& text) const {
        write_file(dir_.file(name), text);
    }
    // Writes a file of the folder as an earlier run of the driver or the
    // engine leaves it: entered in the register of work files.
    void writeRunFile(const std::string& name, const std::string& text) const {
        write(name, text);
        grouping::noteWorkFile(name);
    }
    std::string read(const std::string& name) const { return read_file(dir_.file(name)); }
    bool has(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }

  private:
    TempDir dir_;
    std::filesystem::path home_;
};

// The driver's logs and console kept in memory; `answers` is the console input.
struct MemoryStreams {
    explicit MemoryStreams(const std::string& answers = "") : in(answers) {}
    std::ostringstream long_log;
    std::ostringstream short_log;
    std::ostringstream console;
    std::istringstream in;
    grouping::DriverStreams io{long_log, short_log, console, in};
};

// An analysis object over populations named as given (the names with their
// double quotes, as the geographic file gives them), for K groups, with its
// logs and console in memory.
struct FrontierFixture {
    explicit FrontierFixture(const std::vector<std::string>& names, int groups = 2) {
        for (size_t i = 0; i < names.size(); ++i) {
            populations.add(
                new grouping::TPopulation(names[i].c_str(), 0.0, 0.0, static_cast<int>(i)));
        }
        params.NUM_GROUPS = groups;
    }
    // Puts population i in group g (no group list is involved).
    void group(int i, int g) { populations[i].set_group(nullptr, g); }
    void groups(const std::vector<int>& g) {
        for (size_t i = 0; i < g.size(); ++i) {
            group(static_cast<int>(i), g[i]);
        }
    }

    grouping::Sample populations;
    grouping::RunParameters params;
    MemoryStreams streams;
    grouping::TFrontier frontier{populations, params, streams.io};
};

// The user id of "nobody", as whom a test runs a program unprivileged.
inline constexpr uid_t kNobody = 65534;

// How a started program starts beyond its arguments.
struct StartOptions {
    // With a file size limit, writing a file past that many bytes fails (the
    // limit's signal is ignored), as on a disk that is full.
    rlim_t file_size_limit = RLIM_INFINITY;
    // The umask the program starts with; -1 keeps the test's own.
    int umask = -1;
    // Started as the user "nobody" (group "nogroup") when the test runs as
    // root; a test that does not run as root starts it as itself.
    bool unprivileged = false;
    // A descriptor of this number, open for writing on a file of the test's
    // and not closed on exec, reaches the program, as one its caller left
    // open (the write end of a pipe the caller waits on, say); -1: none.
    int open_descriptor = -1;
    // Standard input is a pipe that the test holds open and never writes:
    // a read of it waits until the program is killed, as at a terminal where
    // no key is pressed.
    bool input_never_given = false;
    // Standard output and error go into a pipe that the test holds open
    // (with room for all the program writes before the test looks) until
    // closeOutput(), as into a `| tee` that the same Ctrl-C ends.
    bool output_into_pipe = false;
    // The stop signals blocked, as a program that blocked them may start it.
    bool stops_blocked = false;
    // Settings ("NAME=value") added to the environment the program inherits.
    std::vector<std::string> environment = {};
};

// Lets the user "nobody" reach the folder and everything above it, read the
// files the test put in it (and run those its owner may run), and, when
// `writable`, write in it: for a program started unprivileged by a test
// that runs as root, whatever umask the test inherited (under 077 a new file
// is its owner's alone). Nothing changes when the test does not run as root.
inline void openToNobody(const std::filesystem::path& folder, bool writable) {
    if (::geteuid() != 0) {
        return;
    }
    namespace fs = std::filesystem;
    for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        std::error_code ec;
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
    }
    std::error_code listed;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, listed)) {
        std::error_code ec;
        if (e.is_regular_file(ec)) {
            const bool runnable =
                (e.status(ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
            fs::permissions(e.path(),
                            fs::perms::others_read |
                                (runnable ? fs::perms::others_exec : fs::perms::none),
                            fs::perm_options::add, ec);
        }
    }
    if (writable) {
        (void)::chown(folder.c_str(), kNobody, kNobody);
    } else {
        std::error_code ec;
        fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }
}

// Closes every descriptor from 3 up in one system call (called between fork
// and exec); false where the kernel or the C library's headers lack it (C
// libraries before glibc 2.34 have no wrapper of their own for it).
inline bool close_from_3() {
#ifdef SYS_close_range
    return ::syscall(SYS_close_range, 3U, ~0U, 0U) == 0;
#else
    return false;
#endif
}

// A program started in a folder, its standard input read from the text
// given and its standard output and error written to a file of its own;
// the test may signal its process. A program still running when the object
// goes is killed. It starts as from a shell: with the default actions of
// the stop signals and no descriptor open but its standard streams.
class StartedProgram {
  public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const std::string& input,
                   const StartOptions& options = StartOptions{}) {
        write_file(io_.file("in"), input);
        const std::string in = io_.file("in");
        const std::string out = io_.file("out");
        const std::string held = io_.file("held");
        std::vector<std::string> texts = {program};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& t : texts) {
            argv.push_back(t.data());
        }
        argv.push_back(nullptr);
        // The environment, each setting of the options in place of the
        // inherited one of its name.
        std::vector<std::string> settings = options.environment;
        std::vector<char*> envp;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string name = std::string(*e).substr(0, std::string(*e).find('=') + 1);
            bool replaced = false;
            for (const std::string& setting : settings) {
                replaced = replaced || setting.rfind(name, 0) == 0;
            }
            if (!replaced) {
                envp.push_back(*e);
            }
        }
        for (std::string& setting : settings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        const bool drop = options.unprivileged && ::geteuid() == 0;
        int silent[2] = {-1, -1};
        if (options.input_never_given && ::pipe2(silent, O_CLOEXEC) != 0) {
            return;
        }
        silent_input_ = silent[1];
        int console[2] = {-1, -1};
        if (options.output_into_pipe) {
            if (::pipe2(console, O_CLOEXEC) != 0) {
                return;
            }
            (void)::fcntl(console[0], F_SETPIPE_SZ, 1 << 20);
        }
        output_pipe_ = console[0];
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child: only calls that are safe after a fork, then the program.
            const int in_fd =
                options.input_never_given ? silent[0] : ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
            const int out_fd =
                options.output_into_pipe
                    ? console[1]
                    : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (in_fd < 0 || out_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
                ::dup2(out_fd, 2) < 0) {
                ::_exit(126);
            }
            // No descriptor of the test process reaches the program, but the
            // one the options ask for.
            if (!close_from_3()) {
                for (long fd = 3, last = ::sysconf(_SC_OPEN_MAX); fd < last; ++fd) {
                    ::close(static_cast<int>(fd));
                }
            }
            if (options.open_descriptor >= 0) {
                const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || (fd != options.open_descriptor &&
                               (::dup2(fd, options.open_descriptor) < 0 || ::close(fd) != 0))) {
                    ::_exit(126);
                }
            }
            if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                         ::setuid(kNobody) != 0)) {
                ::_exit(125);
            }
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
            if (options.umask >= 0) {
                ::umask(static_cast<mode_t>(options.umask));
            }
            // Started as from a shell at a terminal, whatever the test
            // process ignores or blocks.
            start_with_default_signals();
            if (options.stops_blocked) {
                sigset_t stops;
                sigemptyset(&stops);
                for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
                    sigaddset(&stops, number);
                }
                (void)::sigprocmask(SIG_BLOCK, &stops, nullptr);
            }
            if (options.file_size_limit != RLIM_INFINITY) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{options.file_size_limit, options.file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (silent[0] >= 0) {
            ::close(silent[0]);
        }
        if (console[1] >= 0) {
            ::close(console[1]);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            (void)wait();
        }
        if (silent_input_ >= 0) {
            ::close(silent_input_);
        }
        closeOutput();
    }

    pid_t pid() const { return pid_; }
    // Whether the program has ended (looking without waiting).
    bool ended() {
        if (status_ < 0 && pid_ > 0) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
        }
        return status_ >= 0;
    }
    void signal(int number) const { ::kill(pid_, number); }
    // Closes the test's end of the output pipe (StartOptions::output_into_pipe),
    // unread: the program's next write to its console meets no reader.
    void closeOutput() {
        if (output_pipe_ >= 0) {
            ::close(output_pipe_);
            output_pipe_ = -1;
        }
    }
    // Waits for the end; the exit status, or 128 and the signal that ended it.
    int wait() {
        if (status_ < 0 && pid_ > 0) {
            int raw = 0;
            while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
            }
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status_;
    }
    std::string output() const { return read_file(io_.file("out")); }

  private:
    TempDir io_;
    pid_t pid_ = -1;
    int status_ = -1;
    int silent_input_ = -1; // owned: the write end of the input never given, or -1
    int output_pipe_ = -1;  // owned: the read end of the output pipe, or -1
};

// Waits until `ready()` holds, looking every 20 ms, for two minutes at most;
// whether it came to hold. No test reads anything into how long it took.
template <class Ready> bool eventually(Ready ready) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
