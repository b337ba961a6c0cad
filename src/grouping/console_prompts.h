// The console prompts of the grouping driver, used when no batch settings
// file is named: ten questions in a fixed order, each answer read right after
// its prompt. A yes/no answer counts as yes only when it is exactly 1. The
// answers are taken as given here; the driver then holds them to the ranges
// of parameterRefusal, and the limits of the search are checked later.
#pragma once

#include "grouping/driver_logs.h"
#include "grouping/run_parameters.h"

namespace grouping {

void askParametersAtConsole(DriverStreams& io, RunParameters& params);

} // namespace grouping
