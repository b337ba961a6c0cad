#include "driver/varnstart.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/random.h"
#include "foundation/stop_signals.h"
#include "foundation/work_files.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/page_files.h"
#include "runenv/settings.h"
#include "translate/imp_exp.h"

Project* PPP = nullptr;
my_string proj_file;
my_string set_file;
my_string run_file;

namespace {

constexpr const char* kPagesPlace = "varnstart()";
constexpr const char* kResultLockPlace = "RunLock::try_hold()";

my_string next_line(std::istream& in) {
    return read_run_list_line(in);
}

// The warnings of the current run list that go into every log it starts.
std::vector<RunWarning>& whole_run_warnings() {
    static std::vector<RunWarning> warnings;
    return warnings;
}

void start_log(const my_string& path) {
    E.init_log_file(path, false);
    report_unopened_batch_files();
    report_unknown_batch_switches();
    engine_log() << "Log file path: " << path << "\n";
    engine_log() << "Core Routine Directory: " << VarnexExeDirectory << "\n";
    for (const RunWarning& w : whole_run_warnings()) {
        E.report(WARNING, w.place, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string(w.detail.c_str()));
    }
}

// True for a regular file that opens (a folder opens, but holds no lines; a
// pipe is not opened: it would wait for a writer).
bool can_open(const my_string& path) {
    return is_regular_file_path(path.c_str()) && input_stream(path.c_str()).is_open();
}

// The refusal of an output file that is the translation's own log, which
// the translation has begun anew and which then holds the refusal.
constexpr const char* kOutputIsTheLog = "the output file is the log of this translation";

// Says in the log and on standard error that a translation failed and what
// became of its output file: left as it was, or, when `why` is the refusal
// of an output that is the log, holding the log with the refusal; `why`,
// when given, is the reason, said on both.
void say_translation_failed(const my_string& input, const my_string& output,
                            const std::string& why = "") {
    const bool is_log = why == kOutputIsTheLog;
    engine_log() << "Translation of \"" << input << "\" into \"" << output
                 << "\" failed: " << (why.empty() ? "" : why + "; ")
                 << "nothing was translated, and \"" << output
                 << (is_log ? "\" holds the log of this translation, this refusal included."
                            : "\" was left as it was.")
                 << std::endl;
    std::cerr << "Translation of '" << input << "' into '" << output << "' failed"
              << (why.empty() ? std::string(" (see the log file)") : ": " + why) << "; '" << output
              << (is_log ? "' holds the log of this translation, this refusal included"
                         : "' was left as it was")
              << std::endl;
}

// Says in the log and on standard error that a translation was stopped (by
// the signal caught, when one was) before it was complete: the output file
// was left as it was and the temporary project removed.
void say_translation_stopped(const my_string& input, const my_string& output) {
    const int signal = caught_stop_signal();
    const std::string by =
        signal != 0 ? " by signal " + std::to_string(signal) + " (" + stop_signal_name(signal) + ")"
                    : std::string();
    engine_log() << "Translation of \"" << input << "\" into \"" << output << "\" was stopped" << by
                 << ": nothing was translated, \"" << output
                 << "\" was left as it was, and the temporary project was removed." << std::endl;
    std::cerr << "Translation of '" << input << "' into '" << output << "' was stopped" << by
              << "; '" << output << "' was left as it was and the temporary project removed"
              << std::endl;
}

// Why the output file of a translation may not be written, or empty: it is
// the input file or another file that the translation reads (`read`: those
// that the input names), which writing it would replace while it is read or
// before it is; the translation's own log, whose text it would replace; the
// run list being worked through; or a file that the engine and the grouping
// driver keep for themselves (the register of work files, a lock file, a
// work file of the working folder or the engine directory), which would
// stop or mislead the later runs in its folder.
std::string output_refusal(const my_string& input, const my_string& output, const my_string& log,
                           const std::vector<imp_exp::SourceFile>& read) {
    if (same_entry(input.c_str(), output.c_str())) {
        return "the output file is the input file, under this or another name or through a link";
    }
    for (const imp_exp::SourceFile& file : read) {
        if (same_entry(file.path, output.c_str())) {
            return "the output file is " + file.what + ", which this translation reads";
        }
    }
    if (same_entry(log.c_str(), output.c_str())) {
        return kOutputIsTheLog;
    }
    if (same_entry(run_file.c_str(), output.c_str())) {
        return "the output file is the run list of this run";
    }
    if (kept_by_the_programs(output.c_str(), {".", VarnexExeDirectory.c_str()})) {
        return "the output file is the register of work files, a lock file or a work file, which "
               "this program and the grouping driver keep for themselves";
    }
    return "";
}

// Reads the foreign file into the temporary project and writes the output
// file from it. The temporary project is a work file of the engine directory
// under a name that no file had ("dum_vxl.vxp", else "dum_vxl_2.vxp" and so
// on), so no file of the user's is ever written over or removed. The output
// file is replaced only by a complete translation: it is written under a
// work name beside it and renamed at the end. Both are held work files
// (HeldWorkFile), which a translation that SIGKILL ends leaves for the next
// one made in their folder to remove. False when either half fails or
// reports an ERROR (the translation then may lack what could not be read),
// and when the run is to stop (the halves end at their next line, sample or
// gene copy, and nothing is renamed); the temporary project is removed in
// every case.
bool translate_files(imp_exp& translator, int from, int to, const my_string& input,
                     const my_string& output) {
    const int errors_before = E.errors_reported();
    const HeldWorkFile held_project(VarnexExeDirectory.c_str(), kTranslationProjectSeries);
    if (!held_project.made()) {
        // A stop that ended the wait for the lock of the engine directory's
        // register made none: the translation is stopped, and says so.
        if (!translator.stopped()) {
            engine_log() << "Unable to create the temporary project \"" << VarnexExeDirectory
                         << kTranslationProjectSeries.stem << kTranslationProjectSeries.extension
                         << "\" (nor one of its numbered variants)" << std::endl;
        }
        return false;
    }
    const my_string temporary(held_project.path().c_str());
    my_string output_folder(output);
    output_folder.extract_path();
    translator.set_output_folder(output_folder);
    bool ok = false;
    {
        std::ofstream tmp;
        ok = open_append_file(tmp, temporary.c_str()) == AppendOpen::OPENED &&
             translator.import_data(from, input.c_str(), temporary.c_str(), &tmp) != 0;
        tmp.close();
        ok = ok && !tmp.fail();
    }
    if (ok) {
        RunWorkFile out(output.c_str());
        std::ofstream stream;
        ok = !translator.stopped() && out.made() &&
             open_append_file(stream, out.path().c_str()) == AppendOpen::OPENED &&
             translator.export_data(to, temporary.c_str(), output.c_str(), &stream) != 0;
        if (ok && E.errors_reported() > errors_before) {
            engine_log() << "\tAn error was reported while translating (see above): \"" << output
                         << "\" is not written." << std::endl;
            ok = false;
        }
        stream.close();
        ok = ok && !stream.fail() && !translator.stopped() && out.commit();
    }
    return ok;
}

// Translate mode: how the translation ended.
BatchEnd translate(std::istream& run_list) {
    imp_exp translator;
    translator.set_project(PPP);
    translator.set_run_settings(&PPP->run_settings);
    const my_string source = next_line(run_list);
    const my_string target = next_line(run_list);
    const my_string input = next_line(run_list);
    const my_string output = next_line(run_list);

    my_string log_path(input);
    log_path.extract_path();
    log_path += "Varnex_log.txt";
    start_log(log_path);
    if (source == "Genepop") {
        translator.set_genotypic_data(my_atoi(next_line(run_list).c_str()));
    } else if (source == "Dravik") {
        const my_string first = next_line(run_list);
        const my_string second = next_line(run_list);
        translator.set_auxiliary_files(first, second);
    }
    translator.set_export_dir(VarnexExeDirectory.c_str());
    const int from = imp_exp::format_code(source.c_str());
    const int to = imp_exp::format_code(target.c_str());
    // Refused before anything else is written, whatever the formats.
    std::string refusal =
        output_refusal(input, output, log_path, translator.source_files(from, input.c_str()));
    if (refusal.empty() && from == to && from != imp_exp::kUnknownFormat) {
        // A file read into a project and written back in its own format
        // would not be the file: renamed individuals and renumbered alleles
        // in the foreign formats, external file names and the Mantel section
        // lost in a project.
        refusal = std::string("the source and target formats are both ") + source.c_str() +
                  ", and a file is not translated into its own format: copy it instead";
    }
    if (!refusal.empty()) {
        say_translation_failed(input, output, refusal);
        E.CloseLog_file();
        return BatchEnd::translation_failed;
    }
    initialize_ran3(1);
    bool ok = false;
    if (from == imp_exp::kUnknownFormat || to == imp_exp::kUnknownFormat) {
        engine_log() << "Unknown translation format: \""
                     << (from == imp_exp::kUnknownFormat ? source : target) << "\"" << std::endl;
    } else {
        ok = translate_files(translator, from, to, input, output);
    }
    BatchEnd end = BatchEnd::completed;
    if (!ok && translator.stopped()) {
        say_translation_stopped(input, output);
        end = BatchEnd::translation_stopped;
    } else if (!ok) {
        say_translation_failed(input, output);
        end = BatchEnd::translation_failed;
    } else {
        // What the written file leaves out of the project, which its log says too.
        for (const std::string& what : translator.left_out()) {
            std::cerr << "Translation of '" << input << "' into '" << output << "' left out "
                      << what << std::endl;
        }
    }
    E.CloseLog_file();
    return end;
}

} // namespace

namespace {

// What preparing a project's result folder found.
enum class ResultFolder { ready, project_unreadable, folder_uncreatable };

// Writes the word "error" into "vxl_pro.txt" in the engine directory, where
// an exploration writes the project's summary: a project that is not
// explored leaves no summary of an earlier one to be read as its own.
void say_no_summary(const char* directory) {
    const my_string pro = my_string(directory) + "vxl_pro.txt";
    (void)replace_work_file(pro.c_str(), "error\n");
}

ResultFolder prepare_result_folder(const char* directory, const char* project_file,
                                   my_string& folder) {
    ResultFolder found = ResultFolder::ready;
    // A folder, a device (which may never end) or a pipe (whose opening waits
    // for a writer) is no project file.
    if (!is_regular_file_path(project_file) || !input_stream(project_file).is_open()) {
        found = ResultFolder::project_unreadable;
    } else {
        folder = project_file;
        folder.remove_extension();
        folder += ".res/";
        if (MY_CreateDirectory(folder.c_str()) == 0) {
            found = ResultFolder::folder_uncreatable;
        }
    }
    if (found != ResultFolder::ready) {
        say_no_summary(directory);
    }
    return found;
}

} // namespace

int create_log_dir(const char* directory, const char* project_file, my_string& folder) {
    return prepare_result_folder(directory, project_file, folder) == ResultFolder::ready ? 1 : 0;
}

my_string read_run_list_line(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back(); // run lists written on other systems end their lines with CR LF
    }
    return my_string(line.c_str());
}

namespace {

// The run list's mode (line 2) and what it selects.
struct RunMode {
    bool explore = false;
    bool associated = false; // "use_ass_settings": each project has its own settings file
    // The settings file as the user named it, which the warnings about its
    // values name: the file the engine's command line named, of which
    // "vxl_run.vxs" is the copy (empty: the file read is the one named).
    my_string named_settings;
};

// Steps 1 to 5 of a run list: the project object, the allele database over
// all samples, the engine directory and the batch summary streams.
Project& start_run_list(const char* directory) {
    if (PPP == nullptr) {
        PPP = new Project();
    }
    PopGenetics::globalAllelicDB.destroy();
    VarnexExeDirectory = directory;
    read_global_flags(directory);
    initialize_varnex_global_objects();
    run_file = VarnexExeDirectory + "vxl_run.txt";
    return *PPP;
}

// Line 1 of the run list: the engine directory, with a final separator.
void read_engine_directory(std::istream& run_list) {
    VarnexExeDirectory = next_line(run_list);
    const int n = VarnexExeDirectory.length();
    if (n > 0 && VarnexExeDirectory[n - 1] != '/' && VarnexExeDirectory[n - 1] != '\\') {
        VarnexExeDirectory += "/";
    }
}

// The settings file of every project, for the modes other than "translate".
void choose_settings_file(const my_string& mode, std::istream& run_list, settings& S) {
    if (mode == "use_spe_settings") {
        set_file = next_line(run_list);
    } else {
        set_file = VarnexExeDirectory + "vxl_run.vxs";
    }
    S.set_settings_file(set_file);
}

// Says on standard error, and in the log of the project run before it, why
// the batch ends at the current project: the later projects are not run.
void say_batch_ends(const my_string& why, const my_string& last_log) {
    const my_string text =
        why + "; the batch ends here: the projects listed after it in the run list were not run";
    std::cerr << text << std::endl;
    if (last_log.length() > 0) {
        E.init_log_file(last_log, true);
        engine_log() << text << std::endl;
        E.CloseLog_file();
    }
}

// What holding a project's result folder found.
enum class ResultHold {
    held,     // the folder is this run's until the lock goes
    unlocked, // the system refuses the lock: the run goes on without it (`why` says so)
    refused,  // the lock file is not ours, cannot be opened, or the wait was refused
    stopped,  // a stop came while the run waited for another run of the project
};

// Holds the result folder of the current project (ending in its separator)
// through `lock` while the project runs, as the working folder is held: a
// run of the project from another working folder waits until the one that
// holds it has ended, and says so on standard output. Its lock is taken
// after that of the working folder, so two runs never wait for each other.
// `why` gets what is said of a refusal, or of a run that goes on without
// the lock.
ResultHold hold_result_folder(const my_string& folder, RunLock& lock, std::string& why) {
    const std::string in_folder = std::string(" in the result folder '") + folder.c_str() +
                                  "' of project '" + proj_file.c_str() + "'";
    const std::string lock_file = std::string("The lock file '") + kResultLockFile + "'";
    switch (lock.open(folder.c_str(), kResultLockFile)) {
    case RunLock::Opened::ready:
        break;
    case RunLock::Opened::not_ours:
        why = std::string("The file '") + kResultLockFile + "'" + in_folder +
              " was not written by a run of this program: it is left as it is. Rename or remove "
              "it";
        return ResultHold::refused;
    case RunLock::Opened::unopenable:
        why = lock_file + " cannot be created or opened" + in_folder;
        return ResultHold::refused;
    }
    RunLock::Tried tried = lock.try_hold();
    if (tried == RunLock::Tried::busy) {
        std::cout << "The result folder '" << folder
                  << "' is in use by another run of varncore: this run waits until that one has "
                     "ended"
                  << std::endl;
        tried = lock.hold_unless([] { return caught_stop_signal() != 0; });
        // A stop that comes as the other run lets the folder go is a stop
        // of the wait: the folder stays as that run left it.
        if (tried == RunLock::Tried::busy ||
            (tried == RunLock::Tried::held && caught_stop_signal() != 0)) {
            return ResultHold::stopped;
        }
        if (tried == RunLock::Tried::failed) {
            // Another run is known to hold the folder: this one never
            // goes on beside it.
            why = lock_file + in_folder + " cannot be locked (" + std::strerror(lock.error()) + ")";
            return ResultHold::refused;
        }
    }
    if (tried == RunLock::Tried::failed) {
        why = lock_file + in_folder + " cannot be locked (" + std::strerror(lock.error()) +
              "): this run goes on without holding the folder, so one run at a time of this "
              "project is not ensured; start no other run of it until this one has ended";
        std::cout << why << std::endl;
        return ResultHold::unlocked;
    }
    return ResultHold::held;
}

// The result folder, its hold, the log and the settings test of one
// project; false when the batch must end here. `last_log` is the log of the
// project run before this one (empty for the first); on success it becomes
// this one's. `result_lock` holds the result folder from before the log is
// begun there until it goes, once the project has run.
bool set_up_project(const RunMode& mode, settings& S, BatchOutcome& result, my_string& last_log,
                    RunLock& result_lock) {
    my_string folder;
    switch (prepare_result_folder(VarnexExeDirectory.c_str(), proj_file.c_str(), folder)) {
    case ResultFolder::ready:
        break;
    case ResultFolder::project_unreadable:
        result.end = BatchEnd::project_unreadable;
        say_batch_ends(my_string("Project file '") + proj_file + "' could not be opened", last_log);
        return false;
    case ResultFolder::folder_uncreatable:
        result.end = BatchEnd::folder_uncreatable;
        say_batch_ends(my_string("The result folder '") + folder + "' of project '" + proj_file +
                           "' could not be created",
                       last_log);
        return false;
    }
    std::string why;
    const ResultHold hold = hold_result_folder(folder, result_lock, why);
    switch (hold) {
    case ResultHold::held:
    case ResultHold::unlocked:
        break;
    case ResultHold::refused:
        say_no_summary(VarnexExeDirectory.c_str());
        result.end = BatchEnd::result_folder_refused;
        say_batch_ends(my_string(why.c_str()), last_log);
        return false;
    case ResultHold::stopped:
        // Nothing of this project was written, nor added to a batch file.
        result.project_stopped = true;
        std::cerr << "Project '" << proj_file << "' was stopped while it waited for its result "
                  << "folder '" << folder << "', which another run held: it was not run"
                  << std::endl;
        return false;
    }
    const my_string log_path = folder + "Varnex_log.txt";
    start_log(log_path);
    if (hold == ResultHold::unlocked) {
        E.report(WARNING, kResultLockPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string(why.c_str()));
    }
    if (mode.associated) {
        // The settings that belong to this project, not the previous one's.
        set_file = proj_file;
        set_file.remove_extension();
        set_file += ".vxs";
        S.set_settings_file(set_file);
    }
    if (!can_open(set_file) && !mode.explore) {
        if (mode.associated) {
            engine_log() << "The Core Routine did not find the associated settings:\n    "
                         << set_file << std::endl;
        } else {
            engine_log() << "Core Routine did not find its settings in:\n    " << set_file
                         << std::endl;
        }
        E.CloseLog_file();
        result.end = BatchEnd::settings_missing;
        std::cerr << "The setting file '" << set_file << "' of project '" << proj_file
                  << "' does not exist"
                  << (result.nothing_run()
                          ? ": no project was run"
                          : "; the batch ends here: this project and the ones listed after it "
                            "in the run list were not run")
                  << std::endl;
        return false;
    }
    last_log = log_path;
    initialize_ran3(1);
    engine_log() << "Reading project profile section..." << std::endl;
    { std::ifstream project = input_stream(proj_file.c_str()); }
    engine_log() << "done !" << std::endl;
    return true;
}

// The settings file and the project's two integer lines of the run list;
// false when the settings file could not be read (reported in the log).
bool read_project_settings(const RunMode& mode, std::istream& run_list, settings& S) {
    const my_string& named = mode.named_settings.length() > 0 ? mode.named_settings : set_file;
    const bool read = S.read_settings(set_file, named) != 0;
    if (!run_list.fail()) {
        S.append_results = my_atoi(next_line(run_list).c_str());
        if (!run_list.fail()) {
            S.KeepNullDistrib = my_atoi(next_line(run_list).c_str());
        }
    }
    return read;
}

// The page files that the result pages load from the engine directory:
// copied there from beside the engine program when the directory lacks
// them; those that cannot be are named in the log with both folders.
void provide_result_pages() {
    if (EngineProgramDirectory.length() == 0) {
        return;
    }
    const std::string engine_dir = VarnexExeDirectory.c_str();
    const std::string program_dir = EngineProgramDirectory.c_str();
    const std::vector<std::string> missing = provide_page_files(engine_dir, program_dir);
    if (missing.empty()) {
        return;
    }
    std::string names;
    for (const std::string& name : missing) {
        names += (names.empty() ? "" : ", ") + name;
    }
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::absolute(engine_dir.empty() ? "." : engine_dir, ec);
    const std::string detail =
        "the result pages load " + names + " from the engine directory " +
        (ec ? engine_dir : folder.lexically_normal().string()) +
        ", which lacks them, and they could not be copied there from " + program_dir +
        ": copy them there, or the tree menu of the result pages stays empty";
    E.report(WARNING, kPagesPlace, MessageCode::INVALID_DATA_OR_OUTPUT, my_string(detail.c_str()));
}

// Runs or explores the project and counts the outcome. An exploration
// fails when it reports an ERROR, even when it writes its summary.
void run_or_explore(const RunMode& mode, Project& project, BatchOutcome& result) {
    if (mode.explore) {
        engine_log() << "Exploring  " << proj_file << " ..." << std::endl;
        const int errors_before = E.errors_reported();
        if (project.explore(VarnexExeDirectory.c_str()) == 0) {
            project.print_error_message();
            ++result.projects_failed;
        } else if (E.errors_reported() > errors_before) {
            engine_log() << "The exploration of " << proj_file
                         << " reported an error (see above): it failed" << std::endl;
            ++result.projects_failed;
        }
        engine_log() << "done!" << std::endl;
        return;
    }
    project.runnable = 1;
    provide_result_pages();
    engine_log() << "Opening next project..." << std::endl << proj_file << std::endl;
    if (project.run() != 0) {
        engine_log() << "Successful run of " << proj_file << std::endl;
        ++result.projects_run;
    } else {
        const bool stopped = project.run_settings.is_stop() != 0 && !project.document_placed;
        engine_log() << (stopped ? "Stopped run of " : "Error during run of ") << proj_file
                     << std::endl;
        ++result.projects_failed;
    }
}

// Says on standard error that the project could not be run (or explored),
// naming it and its log, which says why, and under it the line of the
// project file that its reader refused, when it refused one; or, when
// `stopped`, that a stop ended it before it was complete (said once the run
// has tidied up). The failures that end the batch say so themselves
// (say_batch_ends, the missing settings file).
void say_project_failed(const RunMode& mode, const my_string& project, const my_string& log,
                        bool stopped) {
    std::cerr << "Project '" << project << "' ";
    if (stopped) {
        std::cerr << "was stopped before its " << (mode.explore ? "exploration" : "run")
                  << " was complete: its log '" << log << "' says what the stop left";
    } else {
        std::cerr << "could not be " << (mode.explore ? "explored" : "run") << ": its log '" << log
                  << "' says why";
        if (!project_line_refusal().empty()) {
            std::cerr << "\n\t" << project_line_refusal();
        }
    }
    std::cerr << std::endl;
}

// Says on standard error that the project ran without an analysis that a
// fault of the project or its settings left undone, naming the project and
// its log, and under it the detail of that analysis's ERROR.
void say_analysis_left_undone(const my_string& project, const my_string& log) {
    std::cerr << "Project '" << project << "' was run, but an analysis was left undone: its log '"
              << log << "' says why\n\t" << analysis_left_undone() << std::endl;
}

// The project lines of the run list, one project after the other.
void run_projects(const RunMode& mode, std::istream& run_list, Project& project,
                  BatchOutcome& result) {
    settings& S = project.run_settings;
    my_string last_log;
    proj_file = next_line(run_list);
    while (!(proj_file == "end") && !(proj_file == "END") && !run_list.fail()) {
        forget_project_line_refusal(); // an earlier project's is not this one's
        forget_analysis_left_undone();
        settings::set_input_file(proj_file);
        project.build_res_bac_names();
        project.document_placed = false; // this project's, once it runs
        RunLock result_lock;             // holds the result folder while the project runs
        if (!set_up_project(mode, S, result, last_log, result_lock)) {
            return;
        }
        const int failed_before = result.projects_failed;
        bool started = false; // the project's run (or exploration) began
        if (read_project_settings(mode, run_list, S)) {
            settings::set_input_file(proj_file);
            project.build_res_bac_names();
            // The batch lines of this project alone: they are added to the
            // batch files when its result document takes its name.
            drop_project_batch_lines();
            started = true;
            run_or_explore(mode, project, result);
        } else {
            engine_log() << "The settings file " << set_file << " could not be read: " << proj_file
                         << " was not " << (mode.explore ? "explored" : "run") << std::endl;
            ++result.projects_failed;
        }
        const my_string project_file = proj_file;
        const bool failed = result.projects_failed > failed_before;
        proj_file = next_line(run_list);
        if (S.is_stop() != 0 && !mode.explore && project.document_placed) {
            // The stop came once the result document had taken its name:
            // the project is complete, its lines stay.
            engine_log() << "The run was stopped";
            if (const int signal = caught_stop_signal(); signal != 0) {
                engine_log() << " by signal " << signal << " (" << stop_signal_name(signal) << ")";
            }
            engine_log() << " once the run of " << settings::get_input_file()
                         << (project.batch_lines_added
                                 ? " was complete: its result document and its lines in the batch "
                                   "summary files stand"
                                 : " was complete, while it waited for a batch summary file that "
                                   "another process held: its result document stands, but it "
                                   "added no line to the batch summary files")
                         << "; the projects listed after it in the run list were not run"
                         << std::endl;
            result.batch_lines_stopped = !project.batch_lines_added;
            proj_file = "end";
        } else if (S.is_stop() != 0) {
            // The stopped run's batch lines were never added: they go with
            // it, and the batch files stand as the projects before it left
            // them, whatever other runs have added to them meanwhile.
            drop_project_batch_lines();
            result.project_stopped = true;
            engine_log() << "The stopped run added no line to the batch summary files; the "
                            "projects listed after it in the run list were not run"
                         << std::endl;
            proj_file = "end";
            if (failed) {
                // Said once the tidy-up is done, so that a console that the
                // same stop closed costs this line and nothing else; a
                // project whose settings could not be read never ran.
                say_project_failed(mode, project_file, last_log, started);
            }
        } else if (failed) {
            say_project_failed(mode, project_file, last_log, false);
        } else if (!analysis_left_undone().empty()) {
            say_analysis_left_undone(project_file, last_log);
        }
        E.CloseLog_file();
        ++settings::num_proj_done;
    }
}

} // namespace

int varnstart(const char* directory, BatchOutcome* outcome, const my_string& named_settings,
              const std::vector<RunWarning>& warnings) {
    whole_run_warnings() = warnings;
    BatchOutcome local;
    BatchOutcome& result = outcome != nullptr ? *outcome : local;
    Project& project = start_run_list(directory);
    settings& S = project.run_settings;
    std::ifstream run_list = input_stream(run_file.c_str());
    if (run_list.is_open()) {
        read_engine_directory(run_list);
        settings::num_proj_done = 0;
        const my_string mode = next_line(run_list);
        if (mode == "translate") {
            result.end = translate(run_list);
        } else {
            RunMode m;
            m.explore = mode == "explore";
            m.associated = mode == "use_ass_settings";
            if (mode == "use_interf_settings") {
                m.named_settings = named_settings;
            }
            choose_settings_file(mode, run_list, S);
            run_projects(m, run_list, project, result);
        }
    }
    // A run list whose reading failed is not a shorter run list.
    if (run_list.bad()) {
        std::cerr << "The run list '" << run_file
                  << "' could not be read (the system reported a read error): the projects "
                     "listed after the failed read were not run"
                  << std::endl;
        result.end = BatchEnd::run_list_unreadable;
    }
    // Also after an early end, so nothing written to the batch files is lost.
    close_all_global_streams();
    return S.get_data_type();
}
