#include "grouping/engine_exchange.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "grouping/distance_sums.h"
#include "grouping/engine_settings_file.h"
#include "grouping/platform.h"
#include "grouping/work_files.h"

namespace grouping {

namespace {

// One engine run: the program, the project it runs on and the completion
// marker it writes at its end.
struct EngineRun {
    const char* program;
    const char* project;
    const char* marker;
};

constexpr EngineRun FIRST_RUN = {"varncore35_first", WORK_PROJECT_NAME, "compfinished"};
constexpr EngineRun FINAL_GEO_RUN = {"varncore35_final", FINAL_PROJECT_GEO, "compfinished_final"};
constexpr EngineRun FINAL_NOGEO_RUN = {"varncore35_final_nogeo", FINAL_PROJECT_NOGEO,
                                       "compfinished_final_nogeo"};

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

// Starts the engine program of the run and waits until it has ended, which
// the driver learns when it happens (it started the process itself). True
// when it ended with status 0 and its marker written; otherwise the failure
// is said on the long log and the console. The process is always reaped.
bool runEngine(TFrontier& frontier, const EngineRun& run) {
    const EngineExchangeSettings& settings = frontier.exchange();
    DriverStreams& io = frontier.streams();
    const std::string program =
        (std::filesystem::path(settings.engine_folder) / run.program).string();
    const ProcessId process = startHidden(program, {program, run.project, ENGINE_SETTINGS_NAME});
    if (process == NO_PROCESS) {
        toLogAndConsole(io, engineFailure(program, "could not be started").c_str());
        return false;
    }
    const ProcessState state =
        waitForProcess(process, settings.wait_limit_ms, settings.poll_interval_ms);
    if (!state.ended) {
        stopProcess(process);
        std::ostringstream what;
        what << "did not end within " << static_cast<double>(settings.wait_limit_ms) / 1000.0
             << " seconds and was stopped";
        toLogAndConsole(io, engineFailure(program, what.str()).c_str());
        return false;
    }
    if (state.signalled) {
        toLogAndConsole(
            io,
            engineFailure(program, "was ended by signal " + std::to_string(state.status)).c_str());
        return false;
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
        return false;
    }
    // The engine has ended and its marker says the run is complete: its
    // files are all written, so they are read at once.
    return true;
}

// The group structure section, appended to the work project, every line
// flushed: the groups 0 to K - 1 with the names of their populations.
bool appendGroupStructure(TFrontier& frontier) {
    std::ofstream out(WORK_PROJECT_NAME, std::ios::out | std::ios::app);
    if (!out.is_open()) {
        toLogAndConsole(frontier.streams(),
                        my_string("Unable to open the work project ") + WORK_PROJECT_NAME + " !");
        return false;
    }
    const int K = frontier.parameters().NUM_GROUPS;
    Sample& populations = frontier.populations();
    out << "#Definition of the group structure:" << std::endl
        << "[[Structure]]" << std::endl
        << std::endl
        << "StructureName=\"" << K << " groups of populations\"" << std::endl
        << "NbGroups=" << K << std::endl;
    for (int g = 0; g < K; ++g) {
        out << "Group={" << std::endl;
        for (int i = 0; i < populations.size(); ++i) {
            if (populations[i].group_index() == g) {
                out << "   " << populations[i].name() << std::endl;
            }
        }
        out << "}" << std::endl;
    }
    out.close();
    noteWorkFile(WORK_PROJECT_NAME);
    if (out.fail()) {
        toLogAndConsole(frontier.streams(),
                        my_string("Unable to write the work project ") + WORK_PROJECT_NAME + " !");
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

bool copyInputProject(TFrontier& frontier) {
    const my_string& source = frontier.parameters().project_file_name;
    if (copyFile(source.c_str(), WORK_PROJECT_NAME)) {
        noteWorkFile(WORK_PROJECT_NAME);
        return true;
    }
    // A stale copy of an earlier run must not be checked or analysed instead.
    (void)removeWorkFile(WORK_PROJECT_NAME);
    toLogAndConsole(frontier.streams(), my_string("Unable to copy the project file ") +
                                            source.c_str() + " to " + WORK_PROJECT_NAME + " !");
    return false;
}

ExchangeResult runFirstEngineBuild(TFrontier& frontier) {
    if (!appendGroupStructure(frontier) || !writeEngineSettingsFile(frontier, 0)) {
        return ExchangeResult::EngineFailed;
    }
    for (const char* name : FIRST_RUN_OUTPUTS) {
        (void)removeWorkFile(name);
    }
    // The engine makes the result folder of the work project; the driver
    // removes it after the search.
    noteWorkFolder(ENGINE_RESULT_FOLDER);
    if (!runEngine(frontier, FIRST_RUN)) {
        return ExchangeResult::EngineFailed;
    }
    frontier.amova().set_dimensions(frontier.populations().size(),
                                    frontier.parameters().NUM_GROUPS);
    return readDistanceSumFiles(frontier, frontier.individual_level()) != 0
               ? ExchangeResult::Done
               : ExchangeResult::SumsRefused;
}

ExchangeResult runFinalEngineBuild(TFrontier& frontier, int constrained) {
    if (!writeEngineSettingsFile(frontier, 1)) {
        return ExchangeResult::EngineFailed;
    }
    (void)removeWorkFile(FINAL_GEO_RUN.marker);
    if (constrained == 0) {
        (void)removeWorkFile(FINAL_NOGEO_RUN.marker);
    }
    return runEngine(frontier, constrained != 0 ? FINAL_GEO_RUN : FINAL_NOGEO_RUN)
               ? ExchangeResult::Done
               : ExchangeResult::EngineFailed;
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

bool fileExists(const char* name) {
    return pathExists(name);
}

} // namespace grouping
