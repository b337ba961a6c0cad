// The run-list batch loop: reads "vxl_run.txt" and either translates one data
// file between formats or, for each project line, prepares the result folder
// and its log, seeds the random stream, reads the settings and runs or
// explores the project.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "foundation/cstring.h"

class Project;

// The one project object of the process: created by the run-list loop,
// deleted by the engine's entry at exit. Only the driver names it; every
// other part of the engine is handed what it needs as parameters.
extern Project* PPP;
// The run list's current project line, the settings file of the current
// project and the run list's own path.
extern my_string proj_file;
extern my_string set_file;
extern my_string run_file;

// Where a batch ended, when it did not work through its whole run list.
enum class BatchEnd {
    completed,             // every line of the run list was handled
    project_unreadable,    // a project file could not be opened
    folder_uncreatable,    // a project's result folder could not be created
    result_folder_refused, // the lock of a project's result folder could not be held
    settings_missing,      // the settings file of a project could not be opened
    translation_failed,    // translate mode: nothing was translated
    translation_stopped,   // translate mode: a stop ended the translation before it was complete
    run_list_unreadable,   // a read of the run list failed: the lines after it were not run
};

// How a batch ended, for the process exit status.
struct BatchOutcome {
    int projects_run = 0;
    int projects_failed = 0; // a run that returned 0, or a failed exploration
    BatchEnd end = BatchEnd::completed;
    // A stop cut a project short, before its result document took its name:
    // it added no line to the batch summary files. A stop that comes once the
    // document has taken its name leaves the project complete and only ends
    // the run list after it.
    bool project_stopped = false;
    // A stop ended the wait for a batch summary file once the result
    // document had taken its name: the complete project added no line.
    bool batch_lines_stopped = false;
    bool nothing_run() const { return projects_run == 0 && projects_failed == 0; }
    bool failed() const { return projects_failed > 0 || end != BatchEnd::completed; }
};

// One line of a run list, without its line end (LF or CR LF).
my_string read_run_list_line(std::istream& in);

// A WARNING (code 59) that holds for a whole run list, such as a run lock
// that the system refused: the place that reports it and its detail.
struct RunWarning {
    const char* place;
    std::string detail;
};

// Runs the run list found in `directory` (empty: the working directory).
// `named_settings` is the settings file that the engine's command line named
// and copied to "vxl_run.vxs" (empty: none): with the run list's mode
// "use_interf_settings", the warnings about the settings name it, not the
// copy. Every log that the run list starts says each of `warnings` after its
// header, so that a project's log holds them even where no one reads
// standard output (an engine run that the grouping driver starts). Returns
// the data type of the project's settings on every exit.
int varnstart(const char* directory, BatchOutcome* outcome = nullptr,
              const my_string& named_settings = my_string(),
              const std::vector<RunWarning>& warnings = {});

// Prepares the result folder of one project: 1 when the project file is a
// regular file that opens and its result folder exists (folder = project path without
// extension + ".res/"), 0 otherwise (the word "error" is then written into
// directory + "vxl_pro.txt").
[[nodiscard]] int create_log_dir(const char* directory, const char* project_file,
                                 my_string& folder);
