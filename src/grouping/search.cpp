#include "grouping/search.h"

#include "grouping/input_check.h"

namespace grouping {

namespace {

constexpr const char* INPUT_FILES_REFUSED[] = {
    SECTION_RULE,
    "The name of the populations in the 2 input files are not the same",
    "Or the order of populations in the 2 input files are not the same",
    "Tarsel 2.0 can not work with these input files: please modify them",
};

} // namespace

SearchOutcome seedAndRunSearch(TFrontier& frontier) {
    if (!compareInputFiles(frontier)) {
        for (const char* line : INPUT_FILES_REFUSED) {
            toLogAndConsole(frontier.streams(), line);
        }
        return SearchOutcome::Failed;
    }
    // Stand-in until the annealing search is built: the input check above is
    // all that runs, and the run ends as a failed search.
    toLogAndConsole(frontier.streams(), "The grouping search is not built yet");
    return SearchOutcome::Failed;
}

} // namespace grouping
