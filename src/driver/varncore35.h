// Engine entry and command line: turns the command line into a run list,
// checks that it names a readable project, installs a settings file named on
// the command line as the default one, runs the run list and writes the
// completion marker of the build. The three engine programs differ only in
// the EngineBuild they hand to varncore_main.
#pragma once

#include "foundation/cstring.h"

// What distinguishes the three engine builds.
struct EngineBuild {
    const char* marker_file;   // written with "true" when the run list has been run
    bool writes_distance_sums; // the first-pass build writes the distance-sum files
};

// The build of the running program; set by varncore_main.
extern EngineBuild CurrentEngineBuild;

// Process exit statuses of the engine.
inline constexpr int EXIT_RUN_COMPLETE = 0;
inline constexpr int EXIT_NOTHING_RUN = 1;  // missing run list, project or settings file
inline constexpr int EXIT_BATCH_FAILED = 2; // a project could not be opened or run
inline constexpr int EXIT_OUT_OF_MEMORY = 3;

int varncore_main(int argc, char** argv, const EngineBuild& build);

my_string current_directory();
void make_vxl_run_txt(const my_string& project);
void make_varnex_ini(const my_string& exe_path);
void showHelp();
