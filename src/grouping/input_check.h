// The check of the input project against the geographic file, made before
// any engine run: the project's "SampleName" lines must name the populations
// of the geographic file in the same order and number, the project must not
// define a group structure of its own (the search makes the structure), and
// its profile says whether the data are genotypic (the individual level of
// the analysis of variance).
#pragma once

#include "grouping/driver_string.h"
#include "grouping/frontier.h"

namespace grouping {

// What a project line says of the genotypic data: NOT_GENOTYPIC_DATA_LINE
// unless its key (the text before "=", blanks aside, any case) is
// "GenotypicData"; otherwise 1 when the number after "=" (up to a "#"
// comment) is 1 once truncated, and 0 for any other or no number, as the
// engine reads the profile.
inline constexpr int NOT_GENOTYPIC_DATA_LINE = -1;
int genotypicDataOfLine(const my_string& line);

// What the check of the input files found.
enum class InputCheck {
    Agree,             // names, order and count agree, and there is no structure
    Mismatch,          // names, order or count differ (every mismatching line is listed)
    StructureDefined,  // the project defines a group structure of its own
    ProjectUnreadable, // the input project is no regular file or cannot be read
    NotWritten,        // the work project could not be written
};

// Copies the input project to the work project and checks it. When they
// agree, the individual-level flag of the analysis object is set. Each
// refusal is said on the long log and the console once, by its own message;
// a refused input leaves no work project behind.
[[nodiscard]] InputCheck compareInputFiles(TFrontier& frontier);

} // namespace grouping
