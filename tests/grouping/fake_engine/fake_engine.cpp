// A stand-in for the engine programs in the tests of the grouping driver's
// exchange. Copied under an engine program's name, it behaves as the plan
// file "fake_engine_plan.txt" of the working directory says, one
// "key value" line each (all optional; the value is the rest of the line):
//   files <folder>  copy every file of the folder into the working directory
//   leave <name>    write the file <name> without entering it in the register,
//                   and a temporary file beside it ("<name>.tmp<pid>_0"), as
//                   an engine stopped between writing a work file and
//                   registering it leaves them
//   hang 1          never end (after copying the files)
//   hang_program <program>
//                   never end when called under that program's name
//   ignore_term 1   ignore SIGTERM (only SIGKILL ends it)
//   marker 0        end without writing the completion marker
//   exit <n>        end with status n (0 by default)
// Every call appends to "fake_engine_calls.txt" its name, process id, each
// argument in brackets, where its standard streams lead, the descriptors
// above the standard streams that it found open at its start ("inherited",
// each with where it leads, or "none"), and whether its marker existed at its
// start (and "hangs <name>" once it hangs); it keeps a copy of the project
// and settings files it was given ("seen_<name>.vxp", "seen_<name>.vxs") and creates the project's
// result folder, as the engine does. As the engine, it enters the files it writes into the working
// directory in the register of work files (the copied files and its marker), so that the driver may
// remove them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "grouping/work_files.h"

namespace fs = std::filesystem;

namespace {

std::string markerOf(const std::string& name) {
    const std::map<std::string, std::string> markers = {
        {"varncore35_first", "compfinished"},
        {"varncore35_final", "compfinished_final"},
        {"varncore35_final_nogeo", "compfinished_final_nogeo"},
    };
    const auto it = markers.find(name);
    return it == markers.end() ? "compfinished_unknown" : it->second;
}

std::string streamTarget(int fd) {
    std::error_code ec;
    const fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? "?" : target.string();
}

// The descriptors above the standard streams open now, each with where it
// leads; "none" when there is none.
std::string inheritedDescriptors() {
    std::string found;
    for (int fd = 3; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) {
            found += (found.empty() ? "" : " ") + std::to_string(fd) + "=" + streamTarget(fd);
        }
    }
    return found.empty() ? "none" : found;
}

} // namespace

int main(int argc, char** argv) {
    // Before the program opens anything itself.
    const std::string inherited = inheritedDescriptors();
    const std::string name = fs::path(argv[0]).filename().string();
    const std::string marker = markerOf(name);
    std::error_code ec;
    std::map<std::string, std::string> plan;
    {
        // The value is the rest of the line after the key and one blank: a
        // folder's path may hold blanks.
        std::ifstream plan_file("fake_engine_plan.txt");
        std::string line;
        while (std::getline(plan_file, line)) {
            const std::size_t blank = line.find(' ');
            if (blank != std::string::npos) {
                plan[line.substr(0, blank)] = line.substr(blank + 1);
            }
        }
    }
    // Before the call is recorded: a test that sees the record may count on it.
    if (plan["ignore_term"] == "1") {
        ::signal(SIGTERM, SIG_IGN);
    }
    {
        std::ofstream calls("fake_engine_calls.txt", std::ios::app);
        calls << "call " << name << "\n"
              << "pid " << ::getpid() << "\n";
        for (int i = 0; i < argc; ++i) {
            calls << "arg [" << argv[i] << "]\n";
        }
        calls << "stdin " << streamTarget(0) << "\n"
              << "stdout " << streamTarget(1) << "\n"
              << "stderr " << streamTarget(2) << "\n"
              << "inherited " << inherited << "\n"
              << "marker_at_start " << (fs::exists(marker, ec) ? "yes" : "no") << "\n";
    }
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        if (arg.extension() == ".vxp" || arg.extension() == ".vxs") {
            fs::copy_file(arg, "seen_" + name + arg.extension().string(),
                          fs::copy_options::overwrite_existing, ec);
        }
        if (arg.extension() == ".vxp") {
            fs::path folder = arg;
            folder.replace_extension(".res");
            fs::create_directories(folder, ec);
            std::ofstream(folder / "results.htm") << "results\n";
        }
    }

    if (plan.count("files") != 0) {
        for (const auto& entry : fs::directory_iterator(plan["files"], ec)) {
            fs::copy_file(entry.path(), entry.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
            grouping::noteWorkFile(entry.path().filename().string());
        }
    }
    if (plan.count("leave") != 0) {
        std::ofstream(plan["leave"]) << "written by a stopped engine\n";
        std::ofstream(plan["leave"] + ".tmp" + std::to_string(::getpid()) + "_0") << "part\n";
    }
    if (plan["hang"] == "1" || plan["hang_program"] == name) {
        // Said once everything before the hang is written.
        std::ofstream("fake_engine_calls.txt", std::ios::app) << "hangs " << name << "\n";
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (plan["marker"] != "0") {
        std::ofstream(marker) << "true\n";
        grouping::noteWorkFile(marker);
    }
    return plan.count("exit") != 0 ? std::stoi(plan["exit"]) : 0;
}
