#include "grouping/engine_exchange.h"

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "grouping/distance_sums.h"
#include "grouping/driver_files.h"
#include "grouping/engine_settings_file.h"
#include "grouping/platform.h"
#include "grouping/work_files.h"

namespace grouping {

namespace {

// One engine run: the program, the project it runs on, the completion
// marker it writes at its end and whether it writes the distance sums.
struct EngineRun {
    const char* program;
    const char* project;
    const char* marker;
    bool writes_sums;
};

constexpr EngineRun FIRST_RUN = {"varncore35_first", WORK_PROJECT_NAME, "compfinished", true};
constexpr EngineRun FINAL_GEO_RUN = {"varncore35_final", FINAL_PROJECT_GEO, "compfinished_final",
                                     false};
constexpr EngineRun FINAL_NOGEO_RUN = {"varncore35_final_nogeo", FINAL_PROJECT_NOGEO,
                                       "compfinished_final_nogeo", false};

// The work files that every engine program writes in the working directory
// when it runs on a project named on its command line; beside them, its
// marker and, for the first-pass build, the distance sums.
constexpr const char* kEngineWorkFiles[] = {"vxl_pro.txt", "vxl_run.txt", "varnex.ini",
                                            "randseed.txt"};
constexpr const char* kDistanceSumFiles[] = {GENE_COPIES_FILE, SSDWP_FILE, SSDWI_FILE, SSDP_FILE};

// Removed by removeWorkFiles, in this order.
constexpr const char* WORK_FILES[] = {
    ENGINE_SETTINGS_NAME,
    "vxl_pro.txt",
    "vxl_run.txt",
    "varnex.ini",
    FIRST_RUN.marker,
    FINAL_GEO_RUN.marker,
    FINAL_NOGEO_RUN.marker,
    WORK_PROJECT_NAME,
    "randseed.txt",
    GENE_COPIES_FILE,
    SSDWP_FILE,
    SSDWI_FILE,
    SSDP_FILE,
};

// What the first run reads; none may be left from an earlier run.
constexpr const char* FIRST_RUN_OUTPUTS[] = {FIRST_RUN.marker, GENE_COPIES_FILE, SSDWP_FILE,
                                             SSDWI_FILE, SSDP_FILE};

std::string engineFailure(const std::string& program, const std::string& what) {
    return "Engine program " + program + " " + what;
}

// Whether the entry name is a temporary file of the process: it ends with
// ".tmp", the process id, "_" and a number.
bool isTemporaryOf(const std::string& name, ProcessId process) {
    const std::string mark = ".tmp" + std::to_string(process) + "_";
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0 || at + mark.size() == name.size()) {
        return false;
    }
    return name.find_first_not_of("0123456789", at + mark.size()) == std::string::npos;
}

// The work files that the engine program of the run can write.
std::vector<const char*> filesWrittenBy(const EngineRun& run) {
    std::vector<const char*> names(std::begin(kEngineWorkFiles), std::end(kEngineWorkFiles));
    names.push_back(run.marker);
    if (run.writes_sums) {
        names.insert(names.end(), std::begin(kDistanceSumFiles), std::end(kDistanceSumFiles));
    }
    return names;
}

// An engine run as it started: the process, the second it started in, and
// the names of the files it can write under which no user's file stood
// then (nothing, or a file a run wrote).
struct StartedEngine {
    ProcessId process = NO_PROCESS;
    long long second = 0;
    std::vector<const char*> free_names;
};

// What an engine stopped in the middle of its run leaves: a work file it put
// in place without entering it in the register yet is entered, so that it
// goes with the other work files; its temporary files go. Only what this
// engine can have written is taken: a regular file under a name that its
// program writes, free when it started, and changed since it started. Any
// other file under a work name stays as it is (a later run names it).
void adoptFilesOfStoppedEngine(const StartedEngine& started) {
    const ProcessId process = started.process;
    for (const char* name : started.free_names) {
        // A file that a stop keeps from being entered goes now: no register
        // would name it as a run's.
        if (!workFileIsFree(name) && changedSince(name, started.second) && !noteWorkFile(name)) {
            removeFile(name);
        }
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (isTemporaryOf(name, process) && entry.is_regular_file(kind) &&
            !entry.is_symlink(kind)) {
            removeFile(name.c_str());
        }
    }
}

// Says on the long log and the console that the engine, asked to end, did
// not end within the grace and was killed: it could not tidy up, so what it
// may have left in the result folder of a final project stays (the work
// folder of the first run goes with the other work files).
void sayEngineKilled(DriverStreams& io, const std::string& program, const EngineRun& run,
                     ProcessId process, int grace_ms) {
    std::ostringstream what;
    what << "did not end within " << static_cast<double>(grace_ms) / 1000.0
         << " seconds of SIGTERM and was killed (SIGKILL)";
    if (std::string(run.project) != WORK_PROJECT_NAME) {
        const std::string folder =
            std::filesystem::path(run.project).replace_extension(".res").string();
        what << ": the work pages (names with .tmp" << process
             << "_) and the folder of cleaned copies (cleaned) that it may have left in " << folder
             << " stay there; the next engine run on that project removes the work pages, "
                "the folder is to be removed by hand";
    }
    toLogAndConsole(io, engineFailure(program, what.str()).c_str());
}

// How an engine run ended.
enum class EngineEnd { Ran, Failed, Stopped };

// Starts the engine program of the run and waits until it has ended, which
// the driver learns when it happens (it started the process itself). Ran
// when it ended with status 0 and its marker written; otherwise the failure
// is said on the long log and the console. A stop request, or the wait
// limit, stops the engine. The process is always reaped.
EngineEnd runEngine(TFrontier& frontier, const EngineRun& run) {
    const EngineExchangeSettings& settings = frontier.exchange();
    DriverStreams& io = frontier.streams();
    const std::string program =
        (std::filesystem::path(settings.engine_folder) / run.program).string();
    StartedEngine started;
    for (const char* name : filesWrittenBy(run)) {
        if (workFileIsFree(name)) {
            started.free_names.push_back(name);
        }
    }
    started.second = fileClockSecond();
    const ProcessId process = startHidden(program, {program, run.project, ENGINE_SETTINGS_NAME});
    started.process = process;
    if (process == NO_PROCESS) {
        toLogAndConsole(io, engineFailure(program, "could not be started").c_str());
        return EngineEnd::Failed;
    }
    const ProcessState state =
        waitForProcess(process, settings.wait_limit_ms, settings.poll_interval_ms);
    if (!state.ended) {
        const bool ended_itself = stopProcess(process, settings.stop_grace_ms);
        adoptFilesOfStoppedEngine(started);
        if (state.stop_requested) {
            toLogAndConsole(io, engineFailure(program, "was stopped: TARSEL2 was asked to stop by "
                                                       "signal " +
                                                           std::to_string(stopSignal()))
                                    .c_str());
        } else {
            std::ostringstream what;
            what << "did not end within " << static_cast<double>(settings.wait_limit_ms) / 1000.0
                 << " seconds and was stopped";
            toLogAndConsole(io, engineFailure(program, what.str()).c_str());
        }
        if (!ended_itself) {
            sayEngineKilled(io, program, run, process, settings.stop_grace_ms);
        }
        return state.stop_requested ? EngineEnd::Stopped : EngineEnd::Failed;
    }
    if (state.signalled) {
        adoptFilesOfStoppedEngine(started);
        toLogAndConsole(
            io,
            engineFailure(program, "was ended by signal " + std::to_string(state.status)).c_str());
        // A signal to the whole process group (Ctrl-C) ends the engine and
        // asks the driver to stop alike.
        return stopRequested() ? EngineEnd::Stopped : EngineEnd::Failed;
    }
    const bool marker = fileExists(run.marker);
    if (state.status != 0 || !marker) {
        toLogAndConsole(
            io,
            engineFailure(program, "ended with status " + std::to_string(state.status)).c_str());
        if (!marker) {
            toLogAndConsole(io,
                            my_string("The completion marker ") + run.marker + " was not written");
        }
        return stopRequested() ? EngineEnd::Stopped : EngineEnd::Failed;
    }
    // The engine has ended and its marker says the run is complete: its
    // files are all written, so they are read at once.
    return EngineEnd::Ran;
}

ExchangeResult resultOf(EngineEnd end) {
    switch (end) {
    case EngineEnd::Ran:
        return ExchangeResult::Done;
    case EngineEnd::Stopped:
        return ExchangeResult::Stopped;
    case EngineEnd::Failed:
        break;
    }
    return ExchangeResult::EngineFailed;
}

// The group structure section, appended to the work project, which is
// written anew whole: the groups 0 to K - 1 with the names of their
// populations.
bool appendGroupStructure(TFrontier& frontier) {
    std::string bytes;
    const bool read = readWholeFile(WORK_PROJECT_NAME, bytes);
    std::ostringstream out;
    const int K = frontier.parameters().NUM_GROUPS;
    Sample& populations = frontier.populations();
    out << "#Definition of the group structure:\n"
        << "[[Structure]]\n"
        << "\n"
        << "StructureName=\"" << K << " groups of populations\"\n"
        << "NbGroups=" << K << "\n";
    for (int g = 0; g < K; ++g) {
        out << "Group={\n";
        for (int i = 0; i < populations.size(); ++i) {
            if (populations[i].group_index() == g) {
                out << "   " << populations[i].name() << "\n";
            }
        }
        out << "}\n";
    }
    if (!read || !writeWorkFile(WORK_PROJECT_NAME, bytes + out.str())) {
        // A stop request that ended the wait for the register's lock is no
        // failure to write: the search is stopped, and says so.
        if (!stopRequested()) {
            toLogAndConsole(frontier.streams(), my_string("Unable to write the work project ") +
                                                    WORK_PROJECT_NAME + " !");
        }
        return false;
    }
    return true;
}

} // namespace

bool workNamesAreFree(TFrontier& frontier) {
    // A register that is not one of ours would take no entry: every work
    // file of the search would be left behind and block the next run.
    const char* in_the_way = workRegisterIsOurs() ? nullptr : WORK_FILE_REGISTER;
    for (const char* name : WORK_FILES) {
        if (in_the_way == nullptr && !workFileIsFree(name)) {
            in_the_way = name;
        }
    }
    if (in_the_way == nullptr && !workFolderIsFree(ENGINE_RESULT_FOLDER)) {
        in_the_way = ENGINE_RESULT_FOLDER;
    }
    if (in_the_way == nullptr) {
        return true;
    }
    toLogAndConsole(frontier.streams(),
                    my_string("The file ") + in_the_way +
                        " in the working directory was not written by a run of TARSEL2 or of "
                        "the engine: it is left as it is. Rename or remove it, or run in "
                        "another directory !");
    return false;
}

ProjectCopy copyInputProject(TFrontier& frontier) {
    const my_string& source = frontier.parameters().project_file_name;
    DriverStreams& io = frontier.streams();
    if (inputKind(source.c_str()) == InputKind::NotRegular) {
        (void)removeWorkFile(WORK_PROJECT_NAME);
        toLogAndConsole(io, my_string("The project file ") + source.c_str() +
                                " is not a regular file: it is not read !");
        return ProjectCopy::InputUnreadable;
    }
    std::string bytes;
    if (!readWholeFile(source.c_str(), bytes)) {
        // A stale copy of an earlier run must not be checked or analysed instead.
        (void)removeWorkFile(WORK_PROJECT_NAME);
        toLogAndConsole(io, my_string("Unable to copy the project file ") + source.c_str() +
                                " to " + WORK_PROJECT_NAME + " !");
        return ProjectCopy::InputUnreadable;
    }
    if (!writeWorkFile(WORK_PROJECT_NAME, bytes)) {
        (void)removeWorkFile(WORK_PROJECT_NAME);
        if (!stopRequested()) {
            toLogAndConsole(io, my_string("Unable to write the work project ") + WORK_PROJECT_NAME +
                                    " !");
        }
        return ProjectCopy::NotWritten;
    }
    return ProjectCopy::Copied;
}

ExchangeResult runFirstEngineBuild(TFrontier& frontier) {
    if (!appendGroupStructure(frontier) || !writeEngineSettingsFile(frontier, 0)) {
        return ExchangeResult::FileNotWritten;
    }
    for (const char* name : FIRST_RUN_OUTPUTS) {
        (void)removeWorkFile(name);
    }
    // The driver makes the result folder of the work project, which the
    // engine then writes into, and removes it after the search: its entry
    // holds the identity of the folder made, which no folder of a user's has.
    if (!makeWorkFolder(ENGINE_RESULT_FOLDER)) {
        if (stopRequested()) {
            return ExchangeResult::Stopped;
        }
        toLogAndConsole(frontier.streams(),
                        my_string("Unable to make the work folder ") + ENGINE_RESULT_FOLDER + " !");
        return ExchangeResult::FileNotWritten;
    }
    const EngineEnd end = runEngine(frontier, FIRST_RUN);
    if (end != EngineEnd::Ran) {
        return resultOf(end);
    }
    frontier.amova().set_dimensions(frontier.populations().size(),
                                    frontier.parameters().NUM_GROUPS);
    return readDistanceSumFiles(frontier, frontier.individual_level()) != 0
               ? ExchangeResult::Done
               : ExchangeResult::SumsRefused;
}

ExchangeResult runFinalEngineBuild(TFrontier& frontier, int constrained) {
    if (!writeEngineSettingsFile(frontier, 1)) {
        return ExchangeResult::FileNotWritten;
    }
    (void)removeWorkFile(FINAL_GEO_RUN.marker);
    if (constrained == 0) {
        (void)removeWorkFile(FINAL_NOGEO_RUN.marker);
    }
    return resultOf(runEngine(frontier, constrained != 0 ? FINAL_GEO_RUN : FINAL_NOGEO_RUN));
}

void removeWorkFiles(TFrontier& frontier) {
    // The populations keep their group indices but no reference into the
    // groups released.
    Sample& populations = frontier.populations();
    for (int i = 0; i < populations.size(); ++i) {
        populations[i].set_group(nullptr, populations[i].group_index());
    }
    std::vector<TGroup>().swap(frontier.current_grouping());
    std::vector<TGroup>().swap(frontier.best_geo_grouping());
    std::vector<TGroup>().swap(frontier.best_nogeo_grouping());
    for (const char* name : WORK_FILES) {
        (void)removeWorkFile(name);
    }
    if (workFolderIsFree(ENGINE_RESULT_FOLDER)) {
        removeEngineResultFolder();
        forgetWorkFolder(ENGINE_RESULT_FOLDER);
    }
}

bool workFilesStand() {
    for (const char* name : WORK_FILES) {
        if (nameIsTaken(name) && workFileIsFree(name)) {
            return true;
        }
    }
    return nameIsTaken(ENGINE_RESULT_FOLDER) && workFolderIsFree(ENGINE_RESULT_FOLDER);
}

bool fileExists(const char* name) {
    return pathExists(name);
}

} // namespace grouping
