#include "grouping/search.h"

#include <ctime>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "grouping/annealing.h"
#include "grouping/engine_exchange.h"
#include "grouping/initial_configuration.h"
#include "grouping/input_check.h"
#include "grouping/platform.h"
#include "grouping/result_map.h"
#include "grouping/work_files.h"

namespace grouping {

namespace {

constexpr const char* INPUT_FILES_REFUSED[] = {
    SECTION_RULE,
    "The name of the populations in the 2 input files are not the same",
    "Or the order of populations in the 2 input files are not the same",
    "Tarsel 2.0 can not work with these input files: please modify them",
};

constexpr const char* SUMS_REFUSED[] = {
    SECTION_RULE,
    "The values of the variance components exceed the type limits",
    "Please check input files or choose another molecular distance",
    "Tarsel 2.0 can not work with these input files: please modify them",
};

// The width of the labels of the search header, before "=  ".
constexpr int HEADER_LABEL_WIDTH = 36;

// One of the two searches: its texts, its best grouping and its final files.
struct SearchKind {
    int constrained;
    const char* homogeneity; // the long-log line that opens it
    const char* banner;      // the long-log and console line before its process 0
    const char* report_header;
    const char* short_log_prefix;
    std::vector<TGroup>& (TFrontier::*best)();
    void (*anneal)(TFrontier&);
};

const SearchKind WITH_GEO = {1,
                             "Groups found below are geographically homogeneous",
                             "\n\n-------- WITH GEO --------",
                             "Final configuration of groups",
                             "Geo\t",
                             &TFrontier::best_geo_grouping,
                             annealWithGeography};
const SearchKind WITHOUT_GEO = {0,
                                "Groups found below are NOT geographically homogeneous",
                                "\n\n-------- NO GEO --------",
                                "Final configuration of groups (no geo)",
                                "NOGeo\t",
                                &TFrontier::best_nogeo_grouping,
                                annealWithoutGeography};

void toLogAndConsole(DriverStreams& io, const char* const (&lines)[4]) {
    for (const char* line : lines) {
        toLogAndConsole(io, line);
    }
}

template <class T> void headerLine(std::ostream& log, const char* label, T value) {
    log << std::left << std::setw(HEADER_LABEL_WIDTH) << label << std::right << "=  " << value
        << std::endl;
}

void writeSearchHeader(TFrontier& frontier) {
    std::ostream& log = frontier.streams().long_log;
    const RunParameters& p = frontier.parameters();
    endLine(log, SECTION_RULE);
    endLine(log, "Searching the genetic structure automatically");
    headerLine(log, "Number of groups", p.NUM_GROUPS);
    headerLine(log, "Number of independent SA processes", p.NUM_INIT_CONDS);
    headerLine(log, "Number of steps in SA process", p.SA_NUM_STEPS);
    headerLine(log, "Exp. factor in SA process", p.SA_EXP_FACTOR);
    headerLine(log, "DataType", p.DATATYPE);
    headerLine(log, "Molecular distance", p.DISTMETAMOVA);
    headerLine(log, "Gamma a value", p.GAMMAVALUE);
}

// Builds the adjacency of the populations and checks that it joins them all.
bool buildAdjacency(TFrontier& frontier) {
    DriverStreams& io = frontier.streams();
    voronoi& generator = frontier.voronoi_generator();
    TSegmentVect& segments = frontier.segments();
    segments.Flush();
    generator.setPopulations(frontier.populations());
    generator.setSegmentList(segments);
    generator.buildVoronoiAdjacency(segments, io.console, io.console_in,
                                    frontier.parameters().SIMULATIONS);
    const int unreached = firstUnreachedPopulation(frontier);
    if (unreached < 0) {
        return true;
    }
    Sample& populations = frontier.populations();
    std::ostringstream which;
    which << "Population " << populations[unreached].number() << " ("
          << populations[unreached].name() << ") has no geographic path to population "
          << populations[0].number() << " (" << populations[0].name() << ")";
    toLogAndConsole(io, SECTION_RULE);
    toLogAndConsole(io, "The Voronoi adjacency does not join all the populations");
    toLogAndConsole(io, which.str().c_str());
    toLogAndConsole(io, "Tarsel 2.0 can not work with these input files: please modify them");
    return false;
}

// The processes of one search, process 0 from the current grouping; a stop
// request ends them.
void runProcesses(TFrontier& frontier, const SearchKind& kind) {
    DriverStreams& io = frontier.streams();
    frontier.set_best_fct(NO_BEST_FCT);
    toLogAndConsole(io, kind.banner);
    toLogAndConsole(io, "\n\nSA process: 0");
    kind.anneal(frontier);
    for (int p = 1; p < frontier.parameters().NUM_INIT_CONDS && !stopRequested(); ++p) {
        buildInitialConfiguration(frontier);
        io.long_log << "\n\nSA process: " << p << std::endl;
        io.console << "SA process: " << p << std::endl;
        kind.anneal(frontier);
    }
}

// The final report of a search on both logs; false, with a message instead,
// when no process accepted a move. Each member's group index becomes the
// index of its final group.
bool reportFinalGroups(TFrontier& frontier, const SearchKind& kind) {
    DriverStreams& io = frontier.streams();
    std::vector<TGroup>& best = (frontier.*kind.best)();
    endLine(io.long_log, SECTION_RULE);
    endLine(io.long_log, kind.report_header);
    if (best.empty()) {
        toLogAndConsole(io, "No move was accepted in any SA process: there is no best "
                            "configuration of groups");
        return false;
    }
    std::ostream* logs[] = {&io.long_log, &io.short_log};
    io.short_log << kind.short_log_prefix;
    for (size_t g = 0; g < best.size(); ++g) {
        for (std::ostream* log : logs) {
            *log << "Group " << g << "\t" << best[g].nb_members() << "\t";
        }
        for (int k = 0; k < best[g].nb_members(); ++k) {
            TPopulation& member = best[g].member(k);
            member.set_group(nullptr, static_cast<int>(g));
            for (std::ostream* log : logs) {
                *log << member.number() << " ";
            }
        }
        for (std::ostream* log : logs) {
            *log << "\t";
        }
    }
    for (std::ostream* log : logs) {
        *log << frontier.best_fct() << std::endl;
    }
    return true;
}

// The processes, the final report and, unless in simulation mode, the final
// files of one search; then the work files go.
SearchOutcome runOneSearch(TFrontier& frontier, const SearchKind& kind) {
    runProcesses(frontier, kind);
    SearchOutcome outcome = SearchOutcome::Ran;
    if (stopRequested()) {
        outcome = SearchOutcome::Stopped; // no report of a search cut short
    } else if (!reportFinalGroups(frontier, kind)) {
        outcome = SearchOutcome::Incomplete;
    } else if (frontier.parameters().SIMULATIONS == 0) {
        switch (writeFinalStructureProject(frontier, kind.constrained, (frontier.*kind.best)())) {
        case FinalFilesResult::Written:
            break;
        case FinalFilesResult::Incomplete:
            outcome = SearchOutcome::Incomplete;
            break;
        case FinalFilesResult::NotWritten:
            outcome = SearchOutcome::FileNotWritten;
            break;
        case FinalFilesResult::Stopped:
            outcome = SearchOutcome::Stopped;
            break;
        case FinalFilesResult::EngineFailed:
            return SearchOutcome::EngineRunFailed;
        }
    }
    removeWorkFiles(frontier);
    return outcome;
}

// The end of a search that the work files of the search are gone with.
SearchOutcome endWithoutWorkFiles(TFrontier& frontier, SearchOutcome outcome) {
    removeWorkFiles(frontier);
    return outcome;
}

} // namespace

SearchOutcome seedAndRunSearch(TFrontier& frontier) {
    const unsigned int seed = static_cast<unsigned int>(std::time(nullptr) % 1000);
    frontier.random().seed(seed);
    DriverStreams& io = frontier.streams();
    endLine(io.long_log, SECTION_RULE);
    io.long_log << "\nRandom generator initialized with : " << seed << std::endl;
    catchStopSignals();
    sayRegisterWaitsOn(&io);
    SearchOutcome outcome = runGroupSearch(frontier);
    // Unless a stop came, its signals get back their actions at this last look, so that one
    // that comes later ends the driver by its own action, never is noted and forgotten.
    if (!releaseStopSignalsUnlessStopped()) {
        // Whatever the search reached, the driver was asked to end: it does
        // not wait for a character either.
        if (outcome == SearchOutcome::EngineRunFailed) {
            removeWorkFiles(frontier);
        }
        // Another process that held the working directory's lock kept the
        // removal from rewriting the register: what stands stays entered.
        const bool left = workFilesStand();
        outcome = left ? SearchOutcome::StoppedWorkFilesLeft : SearchOutcome::Stopped;
        toLogAndConsole(io, SECTION_RULE);
        toLogAndConsole(io, my_string("TARSEL2 was asked to stop by signal ") +
                                std::to_string(stopSignal()).c_str() +
                                (left ? ": the search is stopped; another process held the "
                                        "working directory, so work files of the search stay "
                                        "there, entered in its register, for the next run to "
                                        "take over"
                                      : ": the search is stopped and its work files are removed"));
    }
    sayRegisterWaitsOn(nullptr);
    releaseStopSignals(); // those of a stopped search: the others' went at the last look
    return outcome;
}

SearchOutcome runGroupSearch(TFrontier& frontier) {
    DriverStreams& io = frontier.streams();
    // Before any file is touched: a user's file under a work name stops the
    // search, and only that is said.
    if (!workNamesAreFree(frontier)) {
        return SearchOutcome::Failed;
    }
    if (!buildAdjacency(frontier)) {
        return SearchOutcome::Failed;
    }
    if (stopRequested()) {
        return SearchOutcome::Stopped;
    }
    writeSearchHeader(frontier);
    switch (compareInputFiles(frontier)) {
    case InputCheck::Agree:
        break;
    case InputCheck::Mismatch:
        toLogAndConsole(io, INPUT_FILES_REFUSED);
        return endWithoutWorkFiles(frontier, SearchOutcome::Failed);
    case InputCheck::StructureDefined:
    case InputCheck::ProjectUnreadable:
        // Their own message says what is wrong; the names may well agree.
        return endWithoutWorkFiles(frontier, SearchOutcome::Failed);
    case InputCheck::NotWritten:
        return endWithoutWorkFiles(frontier, SearchOutcome::FileNotWritten);
    }
    if (stopRequested()) {
        return endWithoutWorkFiles(frontier, SearchOutcome::Stopped);
    }
    endLine(io.long_log, SECTION_RULE);
    endLine(io.long_log, WITH_GEO.homogeneity);
    buildInitialConfiguration(frontier);
    switch (runFirstEngineBuild(frontier)) {
    case ExchangeResult::Done:
        break;
    case ExchangeResult::EngineFailed:
        return SearchOutcome::EngineRunFailed;
    case ExchangeResult::FileNotWritten:
        return endWithoutWorkFiles(frontier, SearchOutcome::FileNotWritten);
    case ExchangeResult::Stopped:
        return endWithoutWorkFiles(frontier, SearchOutcome::Stopped);
    case ExchangeResult::SumsRefused:
        toLogAndConsole(io, SUMS_REFUSED);
        return endWithoutWorkFiles(frontier, SearchOutcome::Failed);
    }

    const SearchOutcome geo = runOneSearch(frontier, WITH_GEO);
    if (geo == SearchOutcome::EngineRunFailed || geo == SearchOutcome::Stopped ||
        frontier.parameters().NO_GEO_STRUCTURE == 0) {
        return geo;
    }
    endLine(io.long_log, SECTION_RULE);
    endLine(io.long_log, WITHOUT_GEO.homogeneity);
    buildInitialConfiguration(frontier);
    const SearchOutcome nogeo = runOneSearch(frontier, WITHOUT_GEO);
    if (nogeo != SearchOutcome::Ran) {
        return nogeo;
    }
    return geo;
}

} // namespace grouping
