// The files the grouping driver exchanges with the analysis engine in the
// working directory. The work project "proj_AMO.vxp" is a byte-for-byte copy
// of the input project; the engine runs on it once a group structure has
// been appended, and the driver removes it with its other work files.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

inline constexpr const char* WORK_PROJECT_NAME = "proj_AMO.vxp";

// Copies the input project (FILE_NAME + ".vxp") in binary to "proj_AMO.vxp",
// replacing any old copy. False when the copy failed; no old copy is then
// left behind, and the refusal is on the long log and the console.
[[nodiscard]] bool copyInputProject(TFrontier& frontier);

} // namespace grouping
