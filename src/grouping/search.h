// The grouping search of the driver, from the seeding of its random
// generator to the final files: the Voronoi adjacency of the populations
// (refused unless it joins them all), the check of the input files, the
// first engine run with its distance sums, the constrained search (its
// annealing processes, its final report, final project, final run and map
// page) and, when NO_GEO_STRUCTURE asks for it, the unconstrained search on
// the same sums. The work files are removed after each search, and after
// every refusal, failure or stop once the search has begun to write them.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

// How the search ended; the messages of a failure are on the long log and
// the console.
enum class SearchOutcome {
    Ran,                  // the search ran to its end
    Failed,               // the adjacency, the input files or the distance sums were refused
    EngineRunFailed,      // an engine run failed; the work files are still to be removed
    Incomplete,           // a search found no best grouping, or the input could not be read again
    FileNotWritten,       // a work file or a final file could not be written
    Stopped,              // a signal asked the driver to stop; its engine run was stopped
    StoppedWorkFilesLeft, // stopped, with work files that another process's lock kept
};

// Seeds the random generator with the time of day in seconds modulo 1000,
// says so on the long log, and runs the search. While it runs, SIGINT,
// SIGTERM and SIGHUP ask it to stop (grouping/platform.h): it stops the
// engine run under way or the annealing, removes its work files and ends
// as Stopped; the signals have their earlier actions back afterwards.
[[nodiscard]] SearchOutcome seedAndRunSearch(TFrontier& frontier);

// The search with the random generator as it is.
[[nodiscard]] SearchOutcome runGroupSearch(TFrontier& frontier);

} // namespace grouping
