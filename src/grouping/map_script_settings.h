// Where the grouping driver's map pages take their web-map script from. With
// a host and an access key configured (the environment variables
// TARSEL2_MAP_HOST and TARSEL2_MAP_KEY), a page loads the web-map service's
// script from that host over https; with neither, it loads the driver's own
// offline script "tarsel2_map.js", which the driver puts beside the page
// from the folder the build put it in (beside the driver). The key is a
// secret of the user's: it goes into the pages, never into a log.
#pragma once

#include <string>

#include "grouping/platform.h"

namespace grouping {

inline constexpr const char* MAP_HOST_VARIABLE = "TARSEL2_MAP_HOST";
inline constexpr const char* MAP_KEY_VARIABLE = "TARSEL2_MAP_KEY";
inline constexpr const char* LOCAL_MAP_SCRIPT = "tarsel2_map.js";

struct MapScriptSettings {
    std::string host;                                 // empty: not configured
    std::string key;                                  // empty: not configured
    std::string local_folder = ownExecutableFolder(); // holds the offline script
};

// The settings of the environment: host and key as the two variables give
// them (absent variables give empty values), the offline script beside the
// running program.
MapScriptSettings mapScriptSettingsFromEnvironment();

} // namespace grouping
