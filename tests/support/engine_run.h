// Runs the engine programs of the build as a user or the grouping driver
// starts them, and whole runs of a project: the one way the tests start an
// engine program. A program runs in a given folder with the given arguments
// (and, for a run that might not end, within a time and a memory bound); its
// exit status and what it wrote on standard output and standard error come
// back; it may also run as a user who is not the superuser, with a umask of
// its own (`Unprivileged`). A whole run (`GoldenRun`, one row of the table in
// tests/driver/golden_runs_test.cpp) copies a project, its settings and
// further files into a fresh folder, starts the engine there from its command
// line or from a run list, and reads back the log and the result document
// with times, dates and timings replaced by fixed words, for the row's
// excerpts and bespoke check. A program that the test signals starts through
// start_shell or ShellOutput, with the stop signals at their default actions
// whatever the test program ignores. A program starts through /bin/sh, whose
// command names every folder and file of the test as shell_quoted(name)
// (tests/support/shell_words.h), whatever characters the build tree's path
// and TMPDIR hold; a test library preloaded into a run (`Preloaded`) comes
// in through a descriptor, and the test asks whether it came.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/address_sanitizer.h"
#include "support/child_signals.h"
#include "support/preloading.h"
#include "support/shell_words.h"
#include "support/tempdir.h"

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// The work files that a run of a project named on the engine's command line
// writes in the working folder, each entered in the register.
inline constexpr const char* kCommandLineRunFiles[] = {"vxl_run.txt", "vxl_run.vxs", "varnex.ini",
                                                       "compfinished_final", "randseed.txt"};

// The path of an engine program of the build.
inline std::string program(const std::string& name) {
    return std::string(VARNEX_BINARY_DIR) + "/" + name;
}

// The exit status of a finished shell command (-1 when a signal ended it).
inline int exit_status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A user who is not the superuser, and the umask a run of theirs starts
// with: what a run can write then depends on the rights of each file and
// folder, which bind such a user (and not the superuser).
struct Unprivileged {
    mode_t umask;
    uid_t uid = 65534; // nobody
    gid_t gid = 65534;
};

// Runs the shell command `command` with `folder` as its working folder, its
// standard output and standard error kept (in files outside `folder`); with
// `as`, as that user with their umask. Every name in the command is quoted
// (shell_quoted). A run as the test's own user goes through system(), which
// starts the shell without copying the test program's memory (a fork copies
// the mappings of a test program under AddressSanitizer, several times as
// slow, and the tests start thousands of runs). A run as another user
// forks, since the child must drop the superuser's rights first; it enters
// the folder itself, as that user, so that the folder binds them.
inline RunResult run_shell_in(const std::filesystem::path& folder, const std::string& command,
                              const Unprivileged* as = nullptr) {
    const TempDir streams;
    const std::string out_file = streams.file("stdout");
    const std::string err_file = streams.file("stderr");
    if (as == nullptr) {
        const int raw =
            std::system(in_folder(folder.string(), command + " > " + shell_quoted(out_file) +
                                                       " 2> " + shell_quoted(err_file))
                            .c_str());
        return RunResult{exit_status(raw), read_file(out_file), read_file(err_file)};
    }
    // Everything the child needs is made before it starts: it only calls
    // the system between fork and exec.
    const std::string where = folder.string();
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    RunResult r{-1, "", ""};
    const pid_t child = out >= 0 && err >= 0 ? ::fork() : -1;
    if (child == 0) {
        constexpr int kCannotStart = 125;
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(kCannotStart);
        }
        ::umask(as->umask);
        if (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0) {
            ::_exit(kCannotStart);
        }
        if (::chdir(where.c_str()) != 0) {
            ::_exit(kCannotStart);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(kCannotStart);
    }
    if (out >= 0) {
        ::close(out);
    }
    if (err >= 0) {
        ::close(err);
    }
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child) {
        r.status = exit_status(raw);
    }
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

// Runs the executable at `path` in `folder` with the given arguments (shell
// words: names the test chose, or quoted with shell_quoted); standard output
// and standard error are kept. `prefix` stands before the program in the
// shell command (settings of the environment, a command that runs it).
inline RunResult run_at(const std::filesystem::path& folder, const std::string& path,
                        const std::string& args, const std::string& prefix = "") {
    return run_shell_in(folder, prefix + shell_quoted(path) + " " + args);
}

// Runs an engine program of the build in `dir` with the given arguments.
inline RunResult run_in(const TempDir& dir, const std::string& prog, const std::string& args) {
    return run_at(dir.path(), program(prog), args);
}

// ---- Runs that a test signals ----

// Starts "/bin/sh -c command" as a child of the test, with the stop signals
// at their default actions and none blocked (start_with_default_signals),
// whatever the test program ignores: a test that signals the program sees
// it stop. With `output` (a descriptor), the shell's standard output goes
// there. Everything the command needs is made before the call: the child
// only calls the system between fork and exec. The child's number, or -1.
inline pid_t start_shell(const std::string& command, int output = -1) {
    const pid_t child = ::fork();
    if (child == 0) {
        start_with_default_signals();
        if (output >= 0 && ::dup2(output, STDOUT_FILENO) < 0) {
            ::_exit(125);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(125);
    }
    return child;
}

// A shell command started by start_shell whose standard output the test
// reads, as popen(command, "r") gives it (popen would pass on the signals
// that the test program ignores).
class ShellOutput {
  public:
    explicit ShellOutput(const std::string& command) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = start_shell(command, ends[1]);
        ::close(ends[1]);
        if (pid_ < 0 || (stream_ = ::fdopen(ends[0], "r")) == nullptr) {
            ::close(ends[0]);
        }
    }
    ShellOutput(const ShellOutput&) = delete;
    ShellOutput& operator=(const ShellOutput&) = delete;
    ~ShellOutput() { (void)close(); }

    // What the command writes, or null when it could not start.
    FILE* stream() const { return stream_; }
    pid_t pid() const { return pid_; }
    // Closes the stream and waits for the command's end, as pclose does:
    // its raw status, or -1.
    int close() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
            stream_ = nullptr;
        }
        int raw = -1;
        if (pid_ > 0 && ::waitpid(pid_, &raw, 0) != pid_) {
            raw = -1;
        }
        pid_ = -1;
        return raw;
    }

  private:
    pid_t pid_ = -1;
    FILE* stream_ = nullptr; // owned
};

// ---- Runs as a user who is not the superuser ----

// Empty when a program can run as `as`: the test runs as the superuser
// (which alone may become another user) and every folder from the root down
// to `program_path` and to `folder` may be searched by others, and the
// program read and run by them. Else what is missing, for the test's skip
// message.
inline std::string why_no_run_as(const Unprivileged& /*as*/, const std::string& program_path,
                                 const std::filesystem::path& folder) {
    if (::geteuid() != 0) {
        return "the test runs as a user who is not the superuser, and so cannot run a "
               "program as another user";
    }
    const auto others_may = [](const std::filesystem::path& path, mode_t rights) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & rights) == rights;
    };
    const std::filesystem::path exe = std::filesystem::absolute(program_path);
    if (!others_may(exe, S_IROTH | S_IXOTH)) {
        return exe.string() + " may not be read and run by other users";
    }
    for (const std::filesystem::path& start : {exe.parent_path(), folder.parent_path()}) {
        for (std::filesystem::path p = std::filesystem::absolute(start);; p = p.parent_path()) {
            if (!others_may(p, S_IXOTH)) {
                return p.string() + " may not be searched by other users";
            }
            if (p == p.root_path()) {
                break;
            }
        }
    }
    return "";
}

// Lets every user read the file at `path`, which the test wrote: a file
// that a run as `Unprivileged` reads, whatever umask the test inherited
// (under 077 a new file is its owner's alone).
inline void let_others_read(const std::string& path) {
    std::filesystem::permissions(
        path, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
        std::filesystem::perm_options::add);
}

// Runs the executable at `path` in `folder` with the given arguments (as
// run_at does) as the user `as`, with its umask: the child process drops
// the superuser's rights before it starts the program. `folder` must let
// that user work in it (chown it to them), and the files it reads be
// theirs to read (let_others_read). Call why_no_run_as first.
inline RunResult run_at(const std::filesystem::path& folder, const std::string& path,
                        const std::string& args, const Unprivileged& as) {
    return run_shell_in(folder, "exec " + shell_quoted(path) + " " + args, &as);
}

// The bounds of a run that might not end or might grow without bound: the
// program is stopped after `seconds` (its status is then kTimedOut), and its
// memory is held to `memory_mb`: under AddressSanitizer as resident memory,
// beyond which the sanitizer ends the program, with allocations the
// allocator cannot give failing as in a release build; otherwise as address
// space.
struct RunLimits {
    int seconds = 60;
    int memory_mb = 2048;
};

// The exit status of a run that `timeout` stopped.
inline constexpr int kTimedOut = 124;

// Runs an engine program of the build in `dir` with the given arguments,
// within `limits`.
inline RunResult run_limited_in(const TempDir& dir, const std::string& prog,
                                const std::string& args, const RunLimits& limits) {
    const std::string memory = std::to_string(limits.memory_mb);
#if defined(VARNEX_ADDRESS_SANITIZER)
    const char* inherited = std::getenv("ASAN_OPTIONS");
    const std::string bound =
        "ASAN_OPTIONS=" +
        shell_quoted((inherited != nullptr ? std::string(inherited) + ":" : "") +
                     "hard_rss_limit_mb=" + memory + ":allocator_may_return_null=1") +
        " ";
#else
    const std::string bound = "ulimit -v " + std::to_string(limits.memory_mb * 1024) + " && ";
#endif
    return run_at(dir.path(), program(prog), args,
                  bound + "timeout -k 5 " + std::to_string(limits.seconds) + " ");
}

// The engine program `name` that runs under a limit of address space: the
// build's own, or, in a build with AddressSanitizer (whose programs cannot
// start under such a limit), the Release tree's of the same sources
// (build/release, which `make test` builds first); empty when there is none.
inline std::string program_for_address_limit(const std::string& name) {
#if defined(VARNEX_ADDRESS_SANITIZER)
    const std::string release = std::string(VARNEX_SOURCE_DIR) + "/build/release/" + name;
    return ::access(release.c_str(), X_OK) == 0 ? release : std::string();
#else
    return program(name);
#endif
}

// Runs the engine program at `path` (program_for_address_limit) in `dir`
// with the given arguments, its address space held to `limits.memory_mb`
// and its time to `limits.seconds`.
inline RunResult run_under_address_limit(const TempDir& dir, const std::string& path,
                                         const std::string& args, const RunLimits& limits) {
    return run_at(dir.path(), path, args,
                  "ulimit -v " + std::to_string(limits.memory_mb * 1024) + " && timeout -k 5 " +
                      std::to_string(limits.seconds) + " ");
}

// Runs an engine program of the build in `dir` where it may write no byte
// into any file (a file-size limit of 0, which binds the superuser too).
// Standard error comes back through a pipe, which the limit does not bind;
// standard output is dropped.
inline RunResult run_writing_no_file(const TempDir& dir, const std::string& prog,
                                     const std::string& args) {
    const std::string command = "cd " + shell_quoted(dir.path().string()) +
                                " && (ulimit -f 0; trap '' XFSZ; " + shell_quoted(program(prog)) +
                                " " + args + " 2>&1 >/dev/null)";
    RunResult r{-1, "", ""};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            r.err.append(buffer, got);
        }
        r.status = exit_status(::pclose(pipe));
    }
    return r;
}

// ---- Whole runs ----

// The text with the run's clock readings replaced: times of day by "hh:mm:ss",
// dates by "dd/mm/yy", run identifiers (date and time joined by underscores)
// by "RUN_ID", elapsed milliseconds by "N ms" and the clock-drawn random seed
// by "SEED".
inline std::string strip_times(const std::string& text) {
    static const std::regex run_id(R"(\d\d_\d\d_\d\d(\d\d)?at\d\d_\d\d_\d\d)");
    static const std::regex time_of_day(R"(\b\d\d:\d\d:\d\d\b)");
    static const std::regex date(R"(\b\d\d/\d\d/\d\d(\d\d)?\b)");
    static const std::regex elapsed(R"(\(\d+ ms\))");
    static const std::regex seed(R"((initialized with lidum=)-?\d+)");
    std::string s = std::regex_replace(text, run_id, "RUN_ID");
    s = std::regex_replace(s, time_of_day, "hh:mm:ss");
    s = std::regex_replace(s, date, "dd/mm/yy");
    s = std::regex_replace(s, elapsed, "(N ms)");
    return std::regex_replace(s, seed, "$1SEED");
}

// Empty when every excerpt is found in the lines, in order, each on a line
// after the one before (an excerpt matches a line that contains it); else
// the first excerpt not found.
inline std::string missing_excerpt(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& excerpts) {
    size_t at = 0;
    for (const std::string& e : excerpts) {
        while (at < lines.size() && lines[at].find(e) == std::string::npos) {
            ++at;
        }
        if (at == lines.size()) {
            return e;
        }
        ++at;
    }
    return "";
}

// Empty when no line contains any of the texts; else the first text found.
inline std::string present_text(const std::vector<std::string>& lines,
                                const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        for (const std::string& line : lines) {
            if (line.find(t) != std::string::npos) {
                return t;
            }
        }
    }
    return "";
}

// How a whole run starts the engine in its folder.
enum class Start {
    // "<program> <project> <settings> run_silent"
    command_line,
    // The settings copied as "vxl_run.vxs" and the run list "vxl_run.txt"
    // (the folder, "use_interf_settings", the project, append switch 0, then
    // the switch that keeps the null distributions: 0 here, 1 below), the
    // program started without arguments, as the grouping driver starts it.
    run_list,
    run_list_keeping_null_distributions,
};

// Excerpts of a further file of a run: lines (or parts of lines) it must
// hold, in this order.
struct FileExcerpts {
    const char* file; // relative to the run's folder
    std::vector<std::string> lines;
};

struct GoldenResult;

// One whole run and what it must produce. Paths of inputs are relative to the
// source tree (tests/data/golden/ or examples/).
struct GoldenRun {
    const char* name;     // names the row (letters, digits and '_')
    const char* project;  // project file, copied under its own name or `project_as`
    const char* settings; // settings file
    int exit_status = 0;  // what the engine program returns
    // Lines (or parts of lines) that the log "Varnex_log.txt" of the project
    // must hold, in this order; other lines may stand between them.
    std::vector<std::string> log = {};
    // The same for the result document; `document` is its path relative to
    // the run's folder (empty: the run writes none to check).
    const char* document = "";
    std::vector<std::string> document_lines = {};
    // Texts that no line of the result document may hold.
    std::vector<std::string> document_absent = {};
    // Excerpts of further files the run writes (batch summary files, side files).
    std::vector<FileExcerpts> files = {};
    const char* program = "varncore35_final";
    // Further files copied into the run's folder beside the project (such as
    // "glbstreams.txt").
    std::vector<const char*> inputs = {};
    Start start = Start::command_line;
    // The name the project is copied under (empty: its own), which names its
    // result folder.
    const char* project_as = "";
    // Settings keys given other values in the run's copy of the settings
    // ("key=value" lines; each key must stand in the file).
    std::vector<std::pair<std::string, std::string>> settings_keys = {};
    // The clock readings ("<seconds> <microseconds> <ticks>") from which the
    // run draws its random seed, for a row whose outcome rests on the draws
    // (tests/support/fixed_clock.cpp); empty: the clock's own.
    const char* fixed_clock = "";
    // Writes further files into the run's folder before the run.
    void (*prepare)(const TempDir& dir) = nullptr;
    // A bespoke check of what the run wrote, after the excerpts, when the run
    // ended with `exit_status`; it may run the engine again in the same folder.
    void (*check)(const TempDir& dir, const GoldenResult& result) = nullptr;
};

// Names the row in the messages of a failed test.
inline void PrintTo(const GoldenRun& row, std::ostream* os) {
    *os << row.name;
}

struct GoldenResult {
    RunResult run{-1, "", ""};         // exit status and standard streams
    std::vector<std::string> log;      // without times
    std::vector<std::string> document; // without times
};

// The settings text with the values of some keys replaced: a line "key=..."
// becomes "key=value". A key that stands on no line is a fault of the row.
inline std::string settings_with(const std::string& text,
                                 const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string out;
    std::vector<bool> found(keys.size(), false);
    for (const std::string& line : split_lines(text)) {
        const size_t eq = line.find('=');
        std::string replaced = line;
        for (size_t k = 0; k < keys.size() && eq != std::string::npos; ++k) {
            if (line.compare(0, eq, keys[k].first) == 0 && eq == keys[k].first.size()) {
                replaced = keys[k].first + "=" + keys[k].second;
                found[k] = true;
            }
        }
        out += replaced + "\n";
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!found[k]) {
            ADD_FAILURE() << "no line of the settings sets " << keys[k].first;
        }
    }
    return out;
}

// The text with the first occurrence of each `from` replaced by its `to`, in
// order. A `from` that stands nowhere is a fault of the caller.
inline std::string text_with(std::string text,
                             const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "no " << from;
        if (at != std::string::npos) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

// The run list of a project in `dir`, as a user or the grouping driver
// writes it.
inline std::string run_list_of(const TempDir& dir, const std::string& project,
                               bool keep_null_distributions) {
    return dir.path().string() + "\nuse_interf_settings\n" + project + "\n0\n" +
           (keep_null_distributions ? "1" : "0") + "\nend\n";
}

// ---- Test libraries preloaded into a run ----

// The descriptor on which the shell opens a preloaded library for the one
// command that starts the program, which the loader then reads as
// /proc/self/fd/9. LD_PRELOAD splits its list at blanks and colons, which
// the library's own path may hold (a build tree under "~/My Projects"); the
// descriptor's path holds neither, wherever the library lies.
inline constexpr int kPreloadDescriptor = 9;

// A test library (tests/support/fixed_clock.cpp, signal_after_rename.cpp)
// preloaded into the engine program that a shell command starts, with the
// settings of the environment that tell it what to do. A library that the
// loader takes leaves a mark as it loads (tests/support/preload_mark.h): a
// folder named after the program, in a folder of this object's. A test
// whose outcome rests on the library asks for that mark, and so fails,
// saying why, where the library never acted (the loader refused it),
// instead of passing on an outcome that the library did not fix or waiting
// for a signal that never comes.
class Preloaded {
  public:
    // Nothing preloaded: no words, and no mark to ask for.
    Preloaded() = default;
    // `library` with the settings ("name", "value") of the environment.
    Preloaded(const std::string& library,
              const std::vector<std::pair<std::string, std::string>>& settings)
        : marks_(std::make_unique<TempDir>()), library_(library) {
        const std::string descriptor = std::to_string(kPreloadDescriptor);
        words_ = descriptor + "<" + shell_quoted(library) + " LD_PRELOAD=/proc/self/fd/" +
                 descriptor + " ASAN_OPTIONS=" + shell_quoted(sanitizer_options_with_preload()) +
                 " VARNEX_PRELOAD_MARKS=" + shell_quoted(marks_->path().string());
        for (const auto& [name, value] : settings) {
            words_ += " " + name + "=" + shell_quoted(value);
        }
        words_ += " ";
    }

    // The words that stand before the program in the shell command (run_at's
    // prefix): the library opened on its descriptor and the settings of the
    // environment; empty when nothing is preloaded.
    const std::string& words() const { return words_; }
    bool preloads() const { return marks_ != nullptr; }

    // Whether the library was loaded into a program of the name `name`
    // (its file's name, without the folder).
    ::testing::AssertionResult loaded_into(const std::string& name) const {
        if (marks_ != nullptr && std::filesystem::is_directory(marks_->path() / name)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the test library " << library_ << " was not loaded into " << name
               << ", so it never acted (the loader says on the program's standard error why it "
                  "refused it)";
    }

    // Waits until the library has been loaded into the program `name` that
    // the process `child` runs, until the loader has gone on without it, or
    // until the process has ended (its status is left for the caller to wait
    // for); whether it was loaded. A library that never came thus fails the
    // test at the program's start, not once a long run has ended. Bounded
    // only so that a fault fails the test instead of holding it up.
    ::testing::AssertionResult comes_into(pid_t child, const std::string& name) const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (marks_ != nullptr && !loaded_into(name) && !passed_over(child, name) &&
               std::chrono::steady_clock::now() < limit) {
            siginfo_t ended{};
            if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) !=
                    0 ||
                ended.si_pid == child) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return loaded_into(name);
    }

  private:
    // Whether the process `pid` runs the program `name` and its loader went
    // on without the library: the loader maps every preloaded library before
    // the libraries that the program needs, the C library among them, so a
    // process that maps the C library and not this library never gets it.
    bool passed_over(pid_t pid, const std::string& name) const {
        const std::string process = "/proc/" + std::to_string(pid);
        std::error_code ec;
        struct stat library {};
        if (std::filesystem::read_symlink(process + "/exe", ec).filename() != name ||
            ::stat(library_.c_str(), &library) != 0) {
            return false;
        }
        std::ifstream maps(process + "/maps");
        bool c_library = false;
        for (std::string line; std::getline(maps, line);) {
            // address, rights, offset, device ("major:minor"), inode, path
            // (its first word)
            std::istringstream fields(line);
            std::string skipped, device, path;
            unsigned long long inode = 0;
            fields >> skipped >> skipped >> skipped >> device >> inode >> path;
            unsigned int major_number = 0, minor_number = 0;
            if (std::sscanf(device.c_str(), "%x:%x", &major_number, &minor_number) == 2 &&
                inode == library.st_ino && major_number == major(library.st_dev) &&
                minor_number == minor(library.st_dev)) {
                return false;
            }
            c_library = c_library || std::filesystem::path(path).filename() == "libc.so.6";
        }
        return c_library;
    }

    std::unique_ptr<TempDir> marks_; // where the library leaves its marks
    std::string library_;
    std::string words_;
};

// The fixed-clock library with the clock readings `clock`
// (tests/support/fixed_clock.cpp).
inline Preloaded with_fixed_clock(const std::string& clock) {
    return Preloaded(VARNEX_FIXED_CLOCK_LIBRARY, {{"VARNEX_FIXED_CLOCK", clock}});
}

// Runs one row in `dir`: the project, the settings and the further inputs
// are copied there and the program runs in that folder.
inline GoldenResult run_golden(const TempDir& dir, const GoldenRun& row) {
    namespace fs = std::filesystem;
    const fs::path source(VARNEX_SOURCE_DIR);
    const fs::path project = source / row.project;
    const std::string project_name =
        row.project_as[0] != '\0' ? std::string(row.project_as) : project.filename().string();
    fs::copy_file(project, dir.path() / project_name, fs::copy_options::overwrite_existing);
    for (const char* input : row.inputs) {
        const fs::path file = source / input;
        fs::copy_file(file, dir.path() / file.filename(), fs::copy_options::overwrite_existing);
    }
    const fs::path settings = source / row.settings;
    const std::string settings_name =
        row.start == Start::command_line ? settings.filename().string() : "vxl_run.vxs";
    write_file(dir.file(settings_name),
               row.settings_keys.empty()
                   ? read_file(settings.string())
                   : settings_with(read_file(settings.string()), row.settings_keys));
    if (row.prepare != nullptr) {
        row.prepare(dir);
    }
    GoldenResult r;
    const Preloaded clock =
        row.fixed_clock[0] != '\0' ? with_fixed_clock(row.fixed_clock) : Preloaded();
    if (row.start == Start::command_line) {
        r.run =
            run_at(dir.path(), program(row.program),
                   shell_quoted(project_name) + " " + shell_quoted(settings_name) + " run_silent",
                   clock.words());
    } else {
        write_file(dir.file("vxl_run.txt"),
                   run_list_of(dir, project_name,
                               row.start == Start::run_list_keeping_null_distributions));
        r.run = run_at(dir.path(), program(row.program), "", clock.words());
    }
    if (clock.preloads()) {
        EXPECT_TRUE(clock.loaded_into(row.program)) << r.run.err;
    }
    const std::string stem = fs::path(project_name).stem().string();
    r.log = split_lines(strip_times(read_file(dir.file(stem + ".res/Varnex_log.txt"))));
    if (row.document[0] != '\0') {
        r.document = split_lines(strip_times(read_file(dir.file(row.document))));
    }
    return r;
}
