// EngineBuild: what distinguishes the three engine programs built from one
// source tree: the completion marker each writes, whether it writes the
// distance-sum files for the grouping driver, and its installed name. The
// entry point of each program sets CurrentEngineBuild before anything runs;
// the analyses read it (the AMOVA's distance sums) and never change it.
#pragma once

struct EngineBuild {
    const char* marker_file;   // written with "true" when the run list has been run
    bool writes_distance_sums; // the first-pass build writes the distance-sum files
    const char* program_name;  // the program as installed, named by the usage text
};

// The build of the running program; the first-pass build until the entry
// point sets its own.
extern EngineBuild CurrentEngineBuild;
