// The grouping search of the driver: checks the input files and then, once
// built, searches the grouping of the populations that maximises F_CT.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

// True when the search ran to its end; false when the input files were
// refused or the search could not run (the messages are on the long log and
// the console).
[[nodiscard]] bool seedAndRunSearch(TFrontier& frontier);

} // namespace grouping
