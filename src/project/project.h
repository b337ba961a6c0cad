// Project: one project file and its analysis run. One object serves every
// project of a run list; it owns its profile, allele database and run
// settings. This build reads and cleans the project file but does not yet
// read its sections or run analyses (see README).
#pragma once

#include "datamodel/alldb.h"
#include "project/profile.h"
#include "runenv/settings.h"

class Project : public ProfileSettings {
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    // Runs every scheduled analysis on the project named by the settings'
    // input file; 1 after a complete run, 0 when it stops early.
    [[nodiscard]] int run();
    // Explores the project without analysing it; 1 on success, 0 otherwise.
    [[nodiscard]] int explore(const char* directory);
    void build_res_bac_names();
    void print_error_message();
    void clean();

    settings run_settings;
    TAlleleDB allele_db;
    int runnable = 0;
    int run_number = 0;
};

// The one project object of the process: created by the run-list loop,
// deleted by the engine's entry at exit.
extern Project* PPP;
