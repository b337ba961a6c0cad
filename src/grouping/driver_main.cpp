#include "grouping/driver_main.h"

#include <new>

#include "grouping/batch_settings.h"
#include "grouping/console_prompts.h"
#include "grouping/driver_assert.h"
#include "grouping/driver_errors.h"
#include "grouping/driver_logs.h"
#include "grouping/engine_exchange.h"
#include "grouping/frontier.h"
#include "grouping/geographic_file.h"
#include "grouping/population.h"
#include "grouping/run_parameters.h"
#include "grouping/search.h"

namespace grouping {

namespace {

// How a run ends: its exit status and the console lines after the rule line.
enum class RunOutcome {
    SearchRan,
    BatchFileRefused,
    InputRefused,
    SearchFailed,
    SearchIncomplete,
    EngineRunFailed,
    OutOfMemory,
    FileNotWritten,
    Stopped
};

struct RunEnd {
    RunOutcome outcome;
    ExitStatus status;
    const char* lines[2]; // the second may be absent
};

constexpr RunEnd RUN_ENDS[] = {
    {RunOutcome::SearchRan, EXIT_SEARCH_RAN, {"TARSEL2 terminated gracefully", nullptr}},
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

// Parameters, geographic file, limits and search, in this order; each step
// runs only when the one before it succeeded.
RunOutcome runSteps(int argc, const char* const* argv, RunParameters& params, DriverStreams& io) {
    Sample populations;
    TFrontier frontier(populations, params, io);
    writeBanner(io);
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
    } else if (!readBatchSettingsFile(argv[1], params, io.console)) {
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
    case SearchOutcome::Failed:
        break;
    }
    return RunOutcome::SearchFailed;
}

} // namespace

int runGroupingDriver(int argc, const char* const* argv, std::istream& console_in,
                      std::ostream& console) {
    DriverLogs logs = openDriverLogs();
    DriverStreams io{logs.long_log, logs.short_log, console, console_in};
    RunParameters params;
    RunOutcome outcome = RunOutcome::OutOfMemory;
    try {
        outcome = runSteps(argc, argv, params, io);
    } catch (const std::bad_alloc&) {
        outcome = RunOutcome::OutOfMemory;
    } catch (ExceptionType) {
        outcome = RunOutcome::OutOfMemory;
    }
    const RunEnd& end = endOf(outcome);
    endLine(console, END_RULE);
    for (const char* line : end.lines) {
        if (line != nullptr) {
            endLine(console, line);
        }
    }
    if (params.SIMULATIONS == 0 && outcome != RunOutcome::Stopped) {
        endLine(console, "Enter any character to end");
        char any = 0;
        console_in >> any;
    }
    return end.status;
}

} // namespace grouping
