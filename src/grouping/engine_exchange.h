// The exchange of the grouping driver with the analysis engine, through files
// in the working directory and engine programs started as separate
// processes. The work project "proj_AMO.vxp" is a byte-for-byte copy of the
// input project; the first engine run appends a group structure to it, runs
// "varncore35_first" and reads back the distance sums; the final runs run
// "varncore35_final" or "varncore35_final_nogeo" on a final project file. The
// engine programs are taken from the folder of the exchange settings, never
// from a search path. A run ends when its program ends: successfully only
// with status 0 and its completion marker written; a program that cannot be
// started, fails, or passes the wait limit (it is then stopped) ends the run
// as failed; a stop request (SIGINT, SIGTERM, SIGHUP) stops the engine and
// ends the run as stopped. The driver's own work files are written whole
// (grouping/driver_files.h) and removed by removeWorkFiles. Every work file
// and the engine's result folder of the work project are work files of the
// register (grouping/work_files.h): a run starts only when no file that a
// run did not write stands under one of their names, and it removes only
// what a run wrote.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

inline constexpr const char* WORK_PROJECT_NAME = "proj_AMO.vxp";
inline constexpr const char* FINAL_PROJECT_GEO = "TARSEL2_finaltruct_geo.vxp";
inline constexpr const char* FINAL_PROJECT_NOGEO = "TARSEL2_finaltruct_nogeo.vxp";

// How an engine run of the exchange ended.
enum class ExchangeResult {
    Done,           // the engine ran (and, for the first run, the sums were read)
    SumsRefused,    // first run: a distance-sum file was missing or refused
    EngineFailed,   // the engine could not be started, failed or passed the wait limit
    FileNotWritten, // a work file for the run could not be written; no engine ran
    Stopped,        // a stop request stopped the engine
};

// How the copy of the input project ended.
enum class ProjectCopy {
    Copied,
    InputUnreadable, // the input project is no regular file or cannot be read
    NotWritten,      // the work project could not be written
};

// True when no file that a run did not write stands under a work name of
// the exchange, nor a folder that no run entered under the engine's result
// folder of the work project; otherwise the first in the way is named on the
// long log and the console.
[[nodiscard]] bool workNamesAreFree(TFrontier& frontier);

// Copies the input project (FILE_NAME + ".vxp") in binary to "proj_AMO.vxp",
// replacing any old copy (the search checked the work names before it
// began). When the copy failed, no old copy is left behind and the refusal
// is on the long log and the console.
[[nodiscard]] ProjectCopy copyInputProject(TFrontier& frontier);

// Appends the current grouping (the populations' group indices) as the
// group structure of the work project, writes the engine settings, runs
// "varncore35_first" and reads the distance sums into the populations and
// TAmova (given P and K first). Old markers and sums files are removed
// before the start, so that only what this run writes is read.
[[nodiscard]] ExchangeResult runFirstEngineBuild(TFrontier& frontier);

// Writes the engine settings of the final runs and runs "varncore35_final" on
// "TARSEL2_finaltruct_geo.vxp" (constrained flag 1) or
// "varncore35_final_nogeo" on "TARSEL2_finaltruct_nogeo.vxp" (flag 0). The
// final runs leave their result folders in place.
[[nodiscard]] ExchangeResult runFinalEngineBuild(TFrontier& frontier, int constrained);

// Releases the current and both best groupings of the analysis object, then
// removes the work files of the exchange and the engine's result folder of
// the work project, each only when a run wrote it. Absent files are
// skipped; removal failures are silent.
//
// An engine stopped during its run may have put a work file in place
// without entering it in the register yet, and may leave its temporary
// files (the final name, ".tmp", its process id, "_" and a number). The
// exchange enters such a file, so that it goes with the other work files,
// only when that engine can have written it: a regular file under a name
// that its program writes, under which no user's file stood when it
// started, changed since it started. A file that a user puts under a work
// name meanwhile is otherwise left as it is. The stopped engine's temporary
// files are removed.
void removeWorkFiles(TFrontier& frontier);
// True when a work file or the work folder of a run stands in the working
// directory: what removeWorkFiles left, where a stop request ended its wait
// for the lock of the register, which another process held.
[[nodiscard]] bool workFilesStand();

// Whether a status query of the name succeeds.
bool fileExists(const char* name);

} // namespace grouping
