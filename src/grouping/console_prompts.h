// The console prompts of the grouping driver, used when no batch settings
// file is named: ten questions in a fixed order, each answer read right after
// its prompt. A yes/no answer counts as yes only when it is exactly 1. An
// answer to an integer question (a yes/no question among them) must be a
// whole number, as an integer value of the batch file must; other answers
// are taken as given here, and the driver then holds them to the ranges of
// parameterRefusal; the limits of the search are checked later.
#pragma once

#include "grouping/driver_logs.h"
#include "grouping/driver_string.h"
#include "grouping/run_parameters.h"

namespace grouping {

// Asks the questions and sets the parameters from the answers. An answer to
// an integer question that is no whole number ("2.5", "1e9", none at the end
// of the input) ends the questions: its refusal is returned, in the words of
// the batch file's refusals. An empty text when every answer was taken.
[[nodiscard]] my_string askParametersAtConsole(DriverStreams& io, RunParameters& params);

} // namespace grouping
