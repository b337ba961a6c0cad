// How the grouping driver runs the engine programs: the folder they are
// taken from (by default the folder of the driver's own executable, so that
// no search path and no current folder decides which program runs), how
// often the driver looks whether a run has ended when the system cannot tell
// it of the end as it happens, how long it waits at most before it stops
// the engine, and how long an engine asked to end (SIGTERM) may take before
// it is ended (SIGKILL). Tests give their own values.
#pragma once

#include <string>

#include "grouping/platform.h"

namespace grouping {

inline constexpr int ENGINE_POLL_INTERVAL_MS = 1000;
// The longest an engine run may take before the driver stops it: 24 hours.
inline constexpr long long ENGINE_WAIT_LIMIT_MS = 24LL * 60 * 60 * 1000;
// The time an engine asked to end is given to end by itself: 5 seconds.
inline constexpr int kEngineStopGraceMs = 5000;

struct EngineExchangeSettings {
    std::string engine_folder = ownExecutableFolder();
    int poll_interval_ms = ENGINE_POLL_INTERVAL_MS;
    long long wait_limit_ms = ENGINE_WAIT_LIMIT_MS;
    int stop_grace_ms = kEngineStopGraceMs;
};

} // namespace grouping
