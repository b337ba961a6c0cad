#include "driver/varncore35.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "driver/varnstart.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/stop_signals.h"
#include "foundation/work_files.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

const char* const kUsage[] = {
#include "driver/usage.inc"
};

constexpr const char* kRunList = "vxl_run.txt";
constexpr const char* kDefaultSettings = "vxl_run.vxs";
constexpr const char* kIniFile = "varnex.ini";
constexpr const char* kSilentSwitch = "run_silent";
constexpr const char* kHelpSwitch = "-help";
constexpr const char* kRunLockPlace = "RunLock::try_hold()";

// Says on standard error that a file could not be written.
void say_not_written(const char* what, const char* name) {
    std::cerr << "Unable to write " << what << " '" << name << "' in the working folder"
              << std::endl;
}

// Says on standard output that a file no run wrote stands under a name of
// the working folder that the run needs.
void say_in_the_way(const char* name) {
    std::cout << "The file '" << name
              << "' in the working folder was not written by a run of this program: it is "
                 "left as it is. Rename or remove it, or run in another folder; aborting "
                 "varncore"
              << std::endl
              << std::endl;
}

// The first of the names that holds a file no run wrote (work_file_is_free),
// or null. The engine writes each of them in this run, so it runs only when
// none is in the way.
const char* first_not_free(const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (!work_file_is_free(name)) {
            return name;
        }
    }
    return nullptr;
}

// Copies the settings file byte for byte into "vxl_run.vxs": the whole file
// is read first and replaces the old copy only once it is complete. False
// after the failure has been said on standard error (the old copy is then
// left as it was).
bool install_settings(const my_string& name) {
    std::string bytes;
    // A device or a pipe may never end: only a regular file is read.
    if (!is_regular_file_path(name.c_str()) || MY_ReadFile(name.c_str(), bytes) == 0) {
        std::cerr << "The setting file '" << name << "' cannot be read, aborting varncore"
                  << std::endl;
        return false;
    }
    if (replace_work_file(kDefaultSettings, bytes) == 0) {
        say_not_written("the copy of the setting file", kDefaultSettings);
        return false;
    }
    return true;
}

// The exit status of a run list that was handed to the batch loop.
int batch_status(const BatchOutcome& outcome) {
    if (outcome.end == BatchEnd::settings_missing && outcome.nothing_run()) {
        return EXIT_NOTHING_RUN;
    }
    return outcome.failed() ? EXIT_BATCH_FAILED : EXIT_RUN_COMPLETE;
}

// The folder of the running program with a final '/': that of the
// executable the system started, else that of the name it was started by.
std::string program_directory(const char* argv0) {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        program = std::filesystem::absolute(argv0, ec);
        if (ec) {
            return "";
        }
    }
    std::string folder = program.parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

int usage_and(int status) {
    showHelp();
    return status;
}

// True when the argument holds a line break: written into the run list, it
// would add lines of its own to it.
bool holds_line_break(const char* argument) {
    return std::strpbrk(argument, "\n\r") != nullptr;
}

// Says on standard error that a stop signal ended the run before it ran a
// project, and how (`how` follows the signal's name).
void say_stopped_early(const char* how) {
    const int signal = caught_stop_signal();
    std::cerr << "Varncore was stopped by signal " << signal << " (" << stop_signal_name(signal)
              << ")" << how << std::endl;
}

// Says on standard error that a stop signal ended the run while it waited
// for the working folder, which it left as the other run or process (`held`
// names it) left it.
void say_stopped_while_waiting(const char* held = "another run") {
    say_stopped_early((std::string(" while it waited for the working folder, which ") + held +
                       " held: it ran no project and changed no file there")
                          .c_str());
}

// Removes the completion marker of an earlier run, as a stopped run does,
// unless another process holds the lock of the working folder itself, which
// a stop does not wait for: standard error then says that the marker stays.
void remove_marker(const EngineBuild& build) {
    bool stopped = false;
    if (!remove_work_file(build.marker_file, &stopped) && stopped) {
        std::cerr << "The completion marker '" << build.marker_file
                  << "' of an earlier run stays: another process held the working folder "
                     "when this run was stopped"
                  << std::endl;
    }
}

// What prepare_working_folder gives back when the run may go on to its
// projects, or when it found a stop signal caught (the caller says so):
// before it changed anything in the folder, or later, or while it waited for
// the lock of the working folder itself (the register's), which another
// process held, having changed nothing there.
constexpr int kPrepared = -1;
constexpr int kStopped = -2;
constexpr int kStoppedUntouched = -3;
constexpr int kStoppedWaitingForRegister = -4;

// Prepares the working folder, which the run holds, for the run list: the
// register must be one of ours and the work names of the run free; writes
// the run list of a `project` named on the command line, the copy of the
// settings file `settings_name` and the ini file, each only while no stop
// signal has been caught. kPrepared, kStoppedUntouched (nothing in the folder
// was changed yet), kStoppedWaitingForRegister, kStopped, or the exit status
// of a run that cannot go on, once standard output has said why. The lock of
// the folder's register is held throughout, so that the run waits for it
// only before it changes anything there.
int prepare_working_folder(const char* argv0, const my_string& project,
                           const my_string& settings_name, const EngineBuild& build) {
    if (caught_stop_signal() != 0) {
        return kStoppedUntouched;
    }
    const RegisterLock folder_register(".");
    if (folder_register.stopped()) {
        return kStoppedWaitingForRegister;
    }
    // A register that is not one of ours would take no entry: every file
    // this run wrote would block the next run.
    if (!work_register_is_ours(".")) {
        say_in_the_way(WORK_FILE_REGISTER);
        return EXIT_NOTHING_RUN;
    }
    // What runs that were killed here left (a translation's temporary
    // project, result stream and output work file) goes.
    remove_left_run_work_files(".");
    // The files of the working folder that this run writes: none may be a
    // file that no run of the engine or the grouping driver wrote.
    std::vector<const char*> written = {kIniFile, build.marker_file};
    if (project.length() > 0) {
        written.push_back(kRunList);
    }
    // A settings file that is "vxl_run.vxs" itself, by whatever path, is
    // never copied onto itself.
    const bool copies_settings = settings_name.length() > 0 &&
                                 !(settings_name == kDefaultSettings) &&
                                 !same_entry(settings_name.c_str(), kDefaultSettings);
    if (copies_settings) {
        written.push_back(kDefaultSettings);
    }
    if (const char* in_the_way = first_not_free(written)) {
        say_in_the_way(in_the_way);
        return EXIT_NOTHING_RUN;
    }
    if (caught_stop_signal() != 0) {
        return kStopped;
    }
    if (project.length() > 0) {
        if (make_vxl_run_txt(project) == 0) {
            // Never fall back on an older run list: it names other projects.
            say_not_written("the run list", kRunList);
            return EXIT_NOTHING_RUN;
        }
    } else if (!is_regular_file_path(kRunList) || !input_stream(kRunList).is_open()) {
        std::error_code ec;
        std::cout << "The necessary file 'vxl_run.txt' "
                  << (std::filesystem::exists(kRunList, ec) ? "is not a readable file"
                                                            : "does not exist")
                  << ", aborting varncore" << std::endl
                  << std::endl;
        return usage_and(EXIT_NOTHING_RUN);
    }
    {
        std::ifstream run_list = input_stream(kRunList);
        // In translate mode the files of the run list are the translation's
        // input and output: the output need not exist yet, and the
        // translation itself says when its input is missing.
        (void)read_run_list_line(run_list);
        const bool translating = read_run_list_line(run_list) == "translate";
        run_list.clear();
        run_list.seekg(0);
        skip_byte_order_mark(run_list);
        while (!translating && !run_list.fail()) {
            const my_string line = read_run_list_line(run_list);
            if (run_list.fail() && line.length() == 0) {
                break;
            }
            if (line.contains(".vxp") == 0) {
                continue;
            }
            // The file the batch will open, named as the user gave it.
            const my_string& path = line;
            if (named_file_is_there(path.c_str())) {
                break;
            }
            std::cout << "Project file '" << path
                      << (project.length() > 0 ? "' does not exist"
                                               : "' listed in vxl_run.txt does not exist")
                      << ", aborting varncore" << std::endl
                      << std::endl;
            return usage_and(EXIT_NOTHING_RUN);
        }
    }
    if (settings_name.length() > 0) {
        if (!named_file_is_there(settings_name.c_str())) {
            std::cout << "The setting file '" << settings_name
                      << "' does not exist, aborting varncore" << std::endl
                      << std::endl;
            return usage_and(EXIT_NOTHING_RUN);
        }
        if (caught_stop_signal() != 0) {
            return kStopped;
        }
        if (copies_settings && !install_settings(settings_name)) {
            return EXIT_NOTHING_RUN;
        }
    }
    if (caught_stop_signal() != 0) {
        return kStopped;
    }
    my_string exe_path(argv0);
    EngineProgramDirectory = program_directory(argv0).c_str();
    exe_path.convert_to_html_slash();
    if (make_varnex_ini(exe_path) == 0) {
        say_not_written("the ini file", kIniFile);
        return EXIT_NOTHING_RUN;
    }
    return kPrepared;
}

// Runs the command line. `stop_said` is set once standard error has said
// how a caught stop signal ended the run.
int run(int argc, char** argv, const EngineBuild& build, bool& stop_said) {
    my_string project;
    my_string settings_name;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (holds_line_break(argv[i])) {
            std::cout << "The argument '" << argv[i]
                      << "' holds a line break, which no file name of a run list can hold, "
                         "aborting varncore"
                      << std::endl
                      << std::endl;
            return usage_and(EXIT_NOTHING_RUN);
        }
    }
    for (int i = 1; i < argc; ++i) {
        my_string lower(argv[i]);
        lower.to_lower();
        // The two switches are whole arguments: a project named "my-help.vxp"
        // is a project.
        if (lower == kSilentSwitch) {
            silentVarnex = 1;
            std::cout << "Running varncore in silent mode ..." << std::endl;
        } else if (lower == kHelpSwitch) {
            help = true;
        } else if (lower.contains(".vxp") != 0) {
            project = argv[i];
        } else if (lower.contains(".vxs") != 0) {
            settings_name = argv[i];
        }
    }
    if (help) {
        showHelp();
        return EXIT_RUN_COMPLETE;
    }
    // From here on SIGINT, SIGTERM and SIGHUP stop the run on its ordinary
    // way out (varncore_main then ends the process by the signal): caught
    // before the run writes any file, so that no stop leaves a file half
    // written or a work name behind.
    catch_stop_signals();
    // The run holds the working folder until it ends: a second run there
    // waits, so runs never share the run list, the settings copy or the
    // register. The lock is taken before the work names are looked at.
    RunLock folder_lock;
    bool waited = false;                  // another run held the folder when this one began
    std::vector<RunWarning> run_warnings; // said in every log of the run
    switch (folder_lock.open(".")) {
    case RunLock::Opened::ready:
        break;
    case RunLock::Opened::not_ours:
        say_in_the_way(kRunLockFile);
        return EXIT_NOTHING_RUN;
    case RunLock::Opened::unopenable:
        std::cout << "The lock file '" << kRunLockFile
                  << "' cannot be created or opened in the working folder, aborting varncore"
                  << std::endl
                  << std::endl;
        return EXIT_NOTHING_RUN;
    }
    switch (folder_lock.try_hold()) {
    case RunLock::Tried::held:
        break;
    case RunLock::Tried::failed: {
        // The folder's file system takes no lock (a network file system
        // without a lock service, say): no run can hold the folder, and
        // runs one at a time, as most are, still run.
        const std::string unlocked =
            std::string("The lock file '") + kRunLockFile +
            "' in the working folder cannot be locked (" + std::strerror(folder_lock.error()) +
            "): this run goes on without holding the folder, so one run at a time in this "
            "folder is not ensured; start no other run here until it has ended";
        std::cout << unlocked << std::endl;
        run_warnings.push_back({kRunLockPlace, unlocked});
        break;
    }
    case RunLock::Tried::busy:
        std::cout << "The working folder is in use by another run of varncore: this run waits "
                     "until that one has ended"
                  << std::endl;
        waited = true;
        switch (folder_lock.hold_unless([] { return caught_stop_signal() != 0; })) {
        case RunLock::Tried::held:
            break;
        case RunLock::Tried::busy:
            // The folder is the other run's: nothing here is touched.
            say_stopped_while_waiting();
            stop_said = true;
            return EXIT_BATCH_FAILED;
        case RunLock::Tried::failed:
            // Another run is known to be working here: this one never goes
            // on beside it.
            std::cout << "The lock file '" << kRunLockFile
                      << "' in the working folder cannot be locked ("
                      << std::strerror(folder_lock.error()) << "), aborting varncore" << std::endl
                      << std::endl;
            return EXIT_NOTHING_RUN;
        }
        break;
    }
    const int prepared = prepare_working_folder(argv[0], project, settings_name, build);
    if (waited && prepared == kStoppedUntouched) {
        // The stop came as the other run let the folder go, before this one
        // changed anything there: the folder stays as that run left it, its
        // completion marker with it.
        say_stopped_while_waiting();
        stop_said = true;
        return EXIT_BATCH_FAILED;
    }
    if (prepared == kStoppedWaitingForRegister) {
        // Another process held the folder's own lock: the run wrote, removed
        // and entered nothing there, the completion marker of an earlier run
        // stands as it stood.
        say_stopped_while_waiting("another process");
        stop_said = true;
        return EXIT_BATCH_FAILED;
    }
    if (caught_stop_signal() != 0) {
        // A stopped run is no complete run: no completion marker stands.
        remove_marker(build);
        say_stopped_early(" before it ran a project: no project was run, and no completion "
                          "marker was written");
        stop_said = true;
        return EXIT_BATCH_FAILED;
    }
    if (prepared != kPrepared) {
        return prepared;
    }

    BatchOutcome outcome;
    // The warnings about the settings name the file the user named, not its
    // copy (a project named alone runs with the "vxl_run.vxs" that is there).
    (void)varnstart("", &outcome, project.length() > 0 ? settings_name : my_string(), run_warnings);

    if (const int signal = caught_stop_signal(); signal != 0) {
        // A stopped run is no complete run: no completion marker stands.
        remove_marker(build);
        delete PPP;
        PPP = nullptr;
        // A stopped translation has said what became of its files (above).
        const bool translating = outcome.end == BatchEnd::translation_stopped;
        std::cerr << "Varncore was stopped by signal " << signal << " (" << stop_signal_name(signal)
                  << ")"
                  << (translating ? ": the translation was not completed"
                      : outcome.project_stopped
                          ? ": the result document of the stopped project was not written (an "
                            "earlier one was left as it was), it added no line to the batch "
                            "summary files"
                      : outcome.batch_lines_stopped
                          ? " once the project it ran was complete, while it waited for a batch "
                            "summary file that another process held: its result document stands, "
                            "it added no line to the batch summary files, any project listed "
                            "after it in the run list was not run"
                          : " once the project it ran was complete: its result document and its "
                            "lines in the batch summary files stand, any project listed after it "
                            "in the run list was not run")
                  << ", and no completion marker was written" << std::endl;
        stop_said = true;
        return EXIT_BATCH_FAILED;
    }
    std::cout << "Varncore terminated gracefully" << std::endl;
    // The marker appears whole, with its content, or not at all.
    const int marked = replace_work_file(build.marker_file, "true\n");
    delete PPP;
    PPP = nullptr;
    if (marked == 0 && caught_stop_signal() != 0) {
        // A stop ended the wait for the lock of the working folder itself,
        // which another process held: the marker was not written, and the
        // marker of an earlier run, which nothing removed, stands.
        std::error_code ec;
        const bool earlier_marker =
            std::filesystem::exists(std::filesystem::symlink_status(build.marker_file, ec));
        const std::string how =
            std::string(" as it ended, while it waited for the working folder, which another "
                        "process held: its run list was done, ") +
            (earlier_marker ? std::string("it wrote no completion marker, and the completion "
                                          "marker '") +
                                  build.marker_file + "' of an earlier run stands"
                            : std::string("and no completion marker was written"));
        say_stopped_early(how.c_str());
        stop_said = true;
        return EXIT_BATCH_FAILED;
    }
    if (marked == 0) {
        say_not_written("the completion marker", build.marker_file);
        return EXIT_MARKER_NOT_WRITTEN;
    }
    return batch_status(outcome);
}

} // namespace

my_string current_directory() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) {
        return my_string();
    }
    return my_string(here.string().c_str());
}

int make_vxl_run_txt(const my_string& project) {
    my_string dir = current_directory();
    dir.convert_to_slash();
    std::ostringstream out;
    out << dir << "\n"
        << "use_interf_settings\n"
        << project << "\n"
        << "0\n"
        << "0\n"
        << "end\n";
    return replace_work_file(kRunList, out.str());
}

int make_varnex_ini(const my_string& exe_path) {
    my_string dir = current_directory();
    dir.convert_to_slash();
    std::ostringstream out;
    out << "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n"
        << exe_path << "\nRcmd\n"
        << dir << "\n";
    for (int i = 10; i <= 22; ++i) {
        out << "false\n";
    }
    out << "\n";
    return replace_work_file(kIniFile, out.str());
}

void showHelp() {
    const std::string program = CurrentEngineBuild.program_name;
    const std::string pad(program.size() + 4, ' ');
    auto fill = [](std::string& text, const std::string& mark, const std::string& value) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) {
            text.replace(at, mark.size(), value);
        }
    };
    for (const char* line : kUsage) {
        std::string text(line);
        fill(text, "{program}", program);
        fill(text, "{pad}", pad);
        std::cout << text << std::endl;
    }
}

namespace {

// Ends a run that an exception stopped: says why in the log of the run and
// on standard error (its work files, the cleaned copies among them, went
// with the stack). Gives the exit status.
int stopped(const std::string& why, int status) {
    const std::string text = "Varncore stopped: " + why;
    engine_log() << text << std::endl;
    std::cerr << text << std::endl;
    return status;
}

} // namespace

int varncore_main(int argc, char** argv, const EngineBuild& build) {
    CurrentEngineBuild = build;
    // A console that goes away mid-run (the reader of a pipe, a terminal)
    // costs the run its console output, never its work or its tidy-up.
    keep_running_without_console();
    try {
        bool stop_said = false;
        const int status = run(argc, argv, build, stop_said);
        // A run stopped by a stop signal ends by that signal, once its files
        // are in order, so that its parent sees how it ended. From here on a
        // stop that finds none caught ends the process at once and says so,
        // whatever the process still does on its way out.
        if (const int signal = end_at_once_on_stop(
                "Varncore was stopped by signal ",
                " as it ended: its run list was done, and its files stand as the run left them");
            signal != 0) {
            if (!stop_said) {
                // The signal came once the run had found that it was not
                // stopped: its files stand as it left them.
                std::cerr << "Varncore was stopped by signal " << signal << " ("
                          << stop_signal_name(signal)
                          << ") as it ended: its run list was done, and its files stand as the "
                             "run left them"
                          << std::endl;
            }
            end_by_stop_signal(signal);
        }
        return status;
    } catch (ExceptionType) {
        return stopped("not enough memory to go on (the MEMORY report in the log names the step)",
                       EXIT_OUT_OF_MEMORY);
    } catch (const std::bad_alloc&) {
        return stopped("not enough memory to go on", EXIT_OUT_OF_MEMORY);
    } catch (const std::exception& e) {
        return stopped(std::string("an unexpected failure (") + e.what() +
                           "); the run is not complete",
                       EXIT_BATCH_FAILED);
    } catch (...) {
        return stopped("an unexpected failure; the run is not complete", EXIT_BATCH_FAILED);
    }
}
