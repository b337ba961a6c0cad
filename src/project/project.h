// Project: one project file and its analysis run. One object serves every
// project of a run list; it owns its profile, allele database and run
// settings. This build reads and cleans the project file but does not yet
// read its sections or run analyses (see README).
//
// Calling contract of the analyses (subsystems above this floor): the project
// run hands every analysis what it reads and writes as parameters: the run's
// settings (run_settings), the project parts it needs (samples, structure,
// distance matrix, haplotype list, allele database), the result stream and
// the log stream (engine_log()); paths travel as parameters too. An analysis
// never names the driver's globals (PPP, proj_file), the settings statics
// (settings::input_file and the like) nor a driver header; `make test`
// checks this (tools/check_layers.sh).
#pragma once

#include <ostream>

#include "datamodel/alldb.h"
#include "datamodel/profile.h"
#include "runenv/settings.h"

class cleaner;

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

  private:
    // The steps of run(): clean the project and read the cleaned copy; the
    // project path and the log are handed on, never read from globals.
    [[nodiscard]] int run_cleaned(cleaner& copies, const my_string& project_path,
                                  std::ostream& log);
    [[nodiscard]] int fail_to_open(const my_string& project_path, std::ostream& log);

  public:
    settings run_settings;
    TAlleleDB allele_db;
    int runnable = 0;
    int run_number = 0;
};
