// Runs an engine program as a user or the grouping driver starts it: in a
// given folder, with the given arguments, keeping its exit status and what
// it wrote on standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// The path of an engine program of the build.
inline std::string program(const std::string& name) {
    return std::string(VARNEX_BINARY_DIR) + "/" + name;
}

// Runs a program in `dir` with the given arguments; standard output and
// standard error are kept (in files outside `dir`).
inline RunResult run_in(const TempDir& dir, const std::string& prog, const std::string& args) {
    const TempDir streams;
    const std::string out_file = streams.file("stdout");
    const std::string err_file = streams.file("stderr");
    const std::string command = "cd '" + dir.path().string() + "' && '" + program(prog) + "' " +
                                args + " > '" + out_file + "' 2> '" + err_file + "'";
    const int raw = std::system(command.c_str());
    return RunResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out_file),
                     read_file(err_file)};
}

// Copies the given files of an example folder (relative to the source tree)
// into `dir` and runs the final-pass engine there on the project and the
// settings file among them, silently.
inline RunResult run_example(const TempDir& dir, const std::string& folder,
                             const std::vector<std::string>& files, const std::string& project,
                             const std::string& settings) {
    namespace fs = std::filesystem;
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / folder;
    for (const std::string& name : files) {
        fs::copy_file(example / name, dir.path() / name);
    }
    return run_in(dir, "varncore35_final", project + " " + settings + " run_silent");
}
