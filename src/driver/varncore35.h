// Engine entry and command line: turns the command line into a run list,
// checks that it names a readable project, installs a settings file named on
// the command line as the default one, runs the run list and writes the
// completion marker of the build. The three engine programs differ only in
// the EngineBuild they hand to varncore_main.
#pragma once

#include "foundation/cstring.h"
#include "runenv/engine_build.h"

// CurrentEngineBuild (runenv/engine_build.h) is set by varncore_main.

// Process exit statuses of the engine.
inline constexpr int EXIT_RUN_COMPLETE = 0;
// Nothing was run: a missing run list, project or settings file, a settings
// file that cannot be read, or a file of the working folder (run list,
// settings copy, ini file) that cannot be written.
inline constexpr int EXIT_NOTHING_RUN = 1;
// A project could not be opened or run, its result folder could not be
// created, or a translation failed.
inline constexpr int EXIT_BATCH_FAILED = 2;
inline constexpr int EXIT_OUT_OF_MEMORY = 3;
// The run list was run but the completion marker could not be written.
inline constexpr int EXIT_MARKER_NOT_WRITTEN = 4;

int varncore_main(int argc, char** argv, const EngineBuild& build);

my_string current_directory();
// Write the one-project run list "vxl_run.txt" and "varnex.ini" in the
// working folder: 1, or 0 when the file cannot be written (an old file is
// then left as it was).
[[nodiscard]] int make_vxl_run_txt(const my_string& project);
[[nodiscard]] int make_varnex_ini(const my_string& exe_path);
// Prints the usage text, with the running program's installed name in its
// command lines.
void showHelp();
