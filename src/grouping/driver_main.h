// The body of the grouping driver program: holds the working directory (the
// lock file kDriverRunLock), opens the logs, prints the banner,
// takes the run parameters from the console prompts (no argument) or from
// the batch settings file named by the first argument, reads the geographic
// file, checks the limits of the search, runs the search, prints the end
// messages and, unless in simulation mode or stopped by a signal, waits for
// one character. The console is given as streams, so that the whole run can
// be driven from text.
#pragma once

#include <istream>
#include <ostream>

namespace grouping {

// The exit statuses of the driver.
enum ExitStatus : int {
    EXIT_SEARCH_RAN = 0,         // the search ran to its end
    EXIT_PARAMETERS_REFUSED = 1, // parameters, geographic file or search limits refused
    EXIT_INPUTS_REFUSED = 2,     // input files refused, or the search failed
    EXIT_ENGINE_RUN_FAILED = 3,  // an engine run failed
    EXIT_OUT_OF_MEMORY = 4,
    EXIT_FILE_NOT_WRITTEN = 5, // a work file or a final file could not be written
    EXIT_STOPPED = 6,          // SIGINT, SIGTERM or SIGHUP stopped the search
    EXIT_FOLDER_IN_USE = 7,    // another run of the driver holds the working directory (or
                               // something that is no lock file stands under the lock's
                               // name): nothing was written
};

// The lock file of the working directory that one run of the driver holds
// from its start to its end, before it writes anything there: a second run
// in the same folder is refused at once and changes nothing. The file is
// created empty when absent and is never written or removed. (The engine
// runs that the driver starts hold the engine's own lock, ".varnex_run_lock",
// one at a time.)
inline constexpr const char* kDriverRunLock = ".tarsel2_run_lock";

// Runs the driver with the arguments of the program; returns its exit status.
int runGroupingDriver(int argc, const char* const* argv, std::istream& console_in,
                      std::ostream& console);

} // namespace grouping
