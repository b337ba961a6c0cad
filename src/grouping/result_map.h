// The final files of a search: a copy of the input project with the best
// grouping appended as its group structure, on which the final engine build
// then runs, and an HTML page that shows every population as a marker on a
// satellite web map, one colour per group. The flag says which search: 1 the
// constrained one ("TARSEL2_finaltruct_geo.vxp", "TARSEL2_results_geo.htm"),
// 0 the unconstrained one ("..._nogeo"). Both files lie in the working
// directory and replace those of an earlier run (a link under their names
// is replaced, never written through).
#pragma once

#include <string>
#include <vector>

#include "grouping/frontier.h"

namespace grouping {

inline constexpr const char* RESULT_MAP_GEO = "TARSEL2_results_geo.htm";
inline constexpr const char* RESULT_MAP_NOGEO = "TARSEL2_results_nogeo.htm";
// The page has this many marker images; group g uses image ((g - 1) mod 15) + 1.
inline constexpr int MAP_IMAGES = 15;

enum class FinalFilesResult {
    Written,      // the final project, its final run and the page are made
    Incomplete,   // the input project could not be read again for the final project
    NotWritten,   // a file could not be written (said on the long log and the console)
    EngineFailed, // the final engine run failed; the page is written all the same
    Stopped,      // a stop request stopped the final engine run; no page is written
};

// Writes the final project file of the flag, whole: the input project with
// the structure of the best grouping appended (each member a tab and its
// name); runs the final engine build on it and writes the map page. When the
// input cannot be read or the final project cannot be written, no final
// project of the flag is left, its final run is skipped and the page is
// still written.
[[nodiscard]] FinalFilesResult writeFinalStructureProject(TFrontier& frontier, int constrained,
                                                          const std::vector<TGroup>& best);

// Writes the map page of the flag for the best grouping, whole, and, for the
// offline map, puts the offline script beside it. False when the page could
// not be written (said on the long log and the console); a script that
// could not be put there is said and leaves the page as it is.
[[nodiscard]] bool writeResultMap(TFrontier& frontier, int constrained,
                                  const std::vector<TGroup>& best);

// The address line of the page's script: the web-map service's script on the
// configured host with the configured key, over https, or, with neither
// configured, the offline script. A host or key that is missing or holds
// other characters than a host name or a key may hold is refused (without
// showing the key) and the offline script is named.
std::string mapScriptAddress(const MapScriptSettings& settings, DriverStreams& io);

} // namespace grouping
