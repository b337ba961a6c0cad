#include "grouping/driver_main.h"

#include <new>
#include <sstream>
#include <string>

#include "grouping/batch_settings.h"
#include "grouping/console_prompts.h"
#include "grouping/driver_assert.h"
#include "grouping/driver_errors.h"
#include "grouping/driver_logs.h"
#include "grouping/engine_exchange.h"
#include "grouping/frontier.h"
#include "grouping/geographic_file.h"
#include "grouping/platform.h"
#include "grouping/population.h"
#include "grouping/run_parameters.h"
#include "grouping/search.h"

namespace grouping {

namespace {

// How a run ends: its exit status and the console lines after the rule line.
enum class RunOutcome {
    SearchRan,
    FolderInUse,
    LockNotOurs,
    BatchFileRefused,
    InputRefused,
    SearchFailed,
    SearchIncomplete,
    EngineRunFailed,
    OutOfMemory,
    FileNotWritten,
    Stopped,
    StoppedWorkFilesLeft
};

struct RunEnd {
    RunOutcome outcome;
    ExitStatus status;
    const char* lines[2]; // the second may be absent
};

constexpr RunEnd RUN_ENDS[] = {
    {RunOutcome::SearchRan, EXIT_SEARCH_RAN, {"TARSEL2 terminated gracefully", nullptr}},
    {RunOutcome::FolderInUse,
     EXIT_FOLDER_IN_USE,
     {"TARSEL2 can not run in this folder while another run of TARSEL2 uses it",
      "Wait until that run has ended, or run in another folder"}},
    {RunOutcome::LockNotOurs, EXIT_FOLDER_IN_USE, {"TARSEL2 can not run properly", nullptr}},
    {RunOutcome::BatchFileRefused,
     EXIT_PARAMETERS_REFUSED,
     {"Problem encountered when reading TBR file", "TARSEL2 can not run properly"}},
    {RunOutcome::InputRefused, EXIT_PARAMETERS_REFUSED, {"TARSEL2 can not run properly", nullptr}},
    {RunOutcome::SearchFailed,
     EXIT_INPUTS_REFUSED,
     {"Problem encountered when checking input files", "TARSEL2 can not run properly"}},
    {RunOutcome::SearchIncomplete,
     EXIT_INPUTS_REFUSED,
     {"Problem encountered during the search: some results are missing",
      "See TARSEL2.log for what is missing"}},
    {RunOutcome::EngineRunFailed,
     EXIT_ENGINE_RUN_FAILED,
     {"Problem encountered when running the analysis engine", "TARSEL2 can not run properly"}},
    {RunOutcome::OutOfMemory,
     EXIT_OUT_OF_MEMORY,
     {"Not enough memory", "TARSEL2 can not run properly"}},
    {RunOutcome::FileNotWritten,
     EXIT_FILE_NOT_WRITTEN,
     {"Problem encountered when writing a file: see TARSEL2.log for which",
      "TARSEL2 can not run properly"}},
    {RunOutcome::Stopped,
     EXIT_STOPPED,
     {"TARSEL2 was stopped by a signal", "The work files of the run were removed"}},
    {RunOutcome::StoppedWorkFilesLeft,
     EXIT_STOPPED,
     {"TARSEL2 was stopped by a signal",
      "Work files of the run stay in the folder, which another process held: the next run "
      "takes them over"}},
};

const RunEnd& endOf(RunOutcome outcome) {
    for (const RunEnd& e : RUN_ENDS) {
        if (e.outcome == outcome) {
            return e;
        }
    }
    GROUPING_ASSERT(false, "run outcome without its row of end messages");
    return RUN_ENDS[0];
}

// The hold of the working directory for the whole run: the lock on
// kDriverRunLock, released when the object goes (and, whatever happens, when
// the process ends). The engine programs started meanwhile inherit neither
// the descriptor nor the lock.
class FolderHold {
  public:
    FolderHold() : state_(tryRunLock(kDriverRunLock, handle_, error_)) {}
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    ~FolderHold() { unlockFolder(handle_); }

    RunLockState state() const { return state_; }
    // What the log and the console say of a hold that was not taken; empty
    // when it was.
    my_string message() const {
        switch (state_) {
        case RunLockState::Held:
            break;
        case RunLockState::InUse:
            return my_string("Another run of TARSEL2 holds this folder (through its lock file ") +
                   kDriverRunLock + "): this run does not start, and changes nothing in it !";
        case RunLockState::NotOurs:
            return my_string("The file ") + kDriverRunLock +
                   " in the working directory is no lock file of TARSEL2 (a link, a folder or "
                   "a device stands under its name): this run does not start. Rename or remove "
                   "it, or run in another directory !";
        case RunLockState::Failed:
            return my_string("The lock file ") + kDriverRunLock +
                   " of the working directory could not be locked (" + error_.c_str() +
                   "): TARSEL2 runs without holding the folder. Make sure that no other run of "
                   "TARSEL2 uses this folder until this one has ended !";
        }
        return my_string();
    }

  private:
    int handle_ = -1; // owned: the open lock file, or -1
    std::string error_;
    RunLockState state_;
};

// Parameters, geographic file, limits and search, in this order; each step
// runs only when the one before it succeeded. A hold of the folder that
// could not be taken is said after the banner.
RunOutcome runSteps(int argc, const char* const* argv, RunParameters& params, DriverStreams& io,
                    const FolderHold& hold) {
    Sample populations;
    TFrontier frontier(populations, params, io);
    writeBanner(io);
    if (hold.state() == RunLockState::Failed) {
        toLogAndConsole(io, hold.message());
    }
    if (argc < 2) {
        // The answers are held to the same rules as the values of a batch file.
        my_string refusal = askParametersAtConsole(io, params);
        if (refusal.length() == 0) {
            refusal = parameterRefusal(params, ParameterSource::ConsolePrompts);
        }
        if (refusal.length() > 0) {
            refusalToLogAndConsole(io, refusal);
            return RunOutcome::InputRefused;
        }
    } else if (!readBatchSettingsFile(argv[1], params, io)) {
        return RunOutcome::BatchFileRefused;
    }
    params.deriveFileNames();
    if (!readGeographicFile(populations, params.geo_file_name, io) ||
        !checkSearchLimits(params, populations.size(), io)) {
        return RunOutcome::InputRefused;
    }
    switch (seedAndRunSearch(frontier)) {
    case SearchOutcome::Ran:
        return RunOutcome::SearchRan;
    case SearchOutcome::EngineRunFailed:
        removeWorkFiles(frontier);
        return RunOutcome::EngineRunFailed;
    case SearchOutcome::Incomplete:
        return RunOutcome::SearchIncomplete;
    case SearchOutcome::FileNotWritten:
        return RunOutcome::FileNotWritten;
    case SearchOutcome::Stopped:
        return RunOutcome::Stopped;
    case SearchOutcome::StoppedWorkFilesLeft:
        return RunOutcome::StoppedWorkFilesLeft;
    case SearchOutcome::Failed:
        break;
    }
    return RunOutcome::SearchFailed;
}

// The end lines of the outcome on the console and, unless in simulation
// mode or stopped, the wait for one character; the exit status.
int endRun(RunOutcome outcome, const RunParameters& params, std::istream& console_in,
           std::ostream& console) {
    const RunEnd& end = endOf(outcome);
    endLine(console, END_RULE);
    for (const char* line : end.lines) {
        if (line != nullptr) {
            endLine(console, line);
        }
    }
    if (params.SIMULATIONS == 0 && outcome != RunOutcome::Stopped &&
        outcome != RunOutcome::StoppedWorkFilesLeft) {
        endLine(console, "Enter any character to end");
        char any = 0;
        console_in >> any;
    }
    return end.status;
}

} // namespace

int runGroupingDriver(int argc, const char* const* argv, std::istream& console_in,
                      std::ostream& console) {
    RunParameters params;
    // Held before anything is written in the folder: a second run there
    // touches nothing, not even the logs of the run that holds it.
    const FolderHold hold;
    if (hold.state() == RunLockState::InUse || hold.state() == RunLockState::NotOurs) {
        endLine(console, END_RULE);
        endLine(console, hold.message());
        if (argc >= 2) {
            // Whether the batch file asks for simulation mode, in which no
            // end waits for a key: its values are read, and what its reader
            // would log or say goes nowhere (this run writes nothing).
            std::ostringstream unsaid;
            std::istringstream no_answers;
            DriverStreams quiet{unsaid, unsaid, unsaid, no_answers};
            (void)readBatchSettingsFile(argv[1], params, quiet);
        }
        return endRun(hold.state() == RunLockState::InUse ? RunOutcome::FolderInUse
                                                          : RunOutcome::LockNotOurs,
                      params, console_in, console);
    }
    DriverLogs logs = openDriverLogs();
    DriverStreams io{logs.long_log, logs.short_log, console, console_in};
    RunOutcome outcome = RunOutcome::OutOfMemory;
    try {
        outcome = runSteps(argc, argv, params, io, hold);
    } catch (const std::bad_alloc&) {
        outcome = RunOutcome::OutOfMemory;
    } catch (ExceptionType) {
        outcome = RunOutcome::OutOfMemory;
    }
    return endRun(outcome, params, console_in, console);
}

} // namespace grouping
