// The grouping search of the driver: checks the input files and then, once
// built, searches the grouping of the populations that maximises F_CT.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

// How the search ended; the messages of a failure are on the long log and
// the console.
enum class SearchOutcome {
    Ran,             // the search ran to its end
    Failed,          // the input files or the distance sums were refused
    EngineRunFailed, // an engine run failed; the work files are still to be removed
};

[[nodiscard]] SearchOutcome seedAndRunSearch(TFrontier& frontier);

} // namespace grouping
