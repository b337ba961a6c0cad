/*
 * Defines the global build record, with distance-sum writing switched on.
 */
#include "runenv/engine_build.h"

EngineBuild CurrentEngineBuild{"compfinished", true, "varncore35_first"};
