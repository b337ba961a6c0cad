/*
 * Runs the work described by a run list, vxl_run.txt, which is read strictly line by line, so the
 * order of the next_line calls is the file's format. The first line gives the directory and the
 * second the mode. Translate mode converts one data file by way of a temporary project file. The
 * other modes go through the listed projects, giving them a results folder, a log and settings
 * before exploring or running them, until an end mark, a stop request or a file that cannot be
 * opened. The project object and the current file names are globals that outlive the call.
 */
#include "runenv/varnstart.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "foundation/public.h"
#include "foundation/random.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "runenv/errors.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"
#include "translate/imp_exp.h"

Project* PPP = nullptr;
my_string proj_file;
my_string set_file;
my_string run_file;

namespace {

struct FormatCode {
    const char* name;
    int code;
};
// The codes are handed unchanged to import_data and export_data of imp_exp, so a new row needs a
// code that those methods know.
constexpr FormatCode kFormats[] = {{"Genepop", 1}, {"Phylip", 2}, {"Mega", 3},
                                   {"Biosys", 4},  {"Dravik", 5}, {"Varnex", 7}};
// No row of the table uses 0, so a failed lookup cannot be taken for a format.
constexpr int kUnknownFormat = 0;

int format_code(const my_string& name) {
    for (const FormatCode& f : kFormats) {
        if (name == f.name) {
            return f.code;
        }
    }
    return kUnknownFormat;
}

// Reads one run-list line whole (no length limit).
my_string next_line(std::istream& in) {
    std::string line;
    std::getline(in, line);
    return my_string(line.c_str());
}

// Looks at _AOS_ on every call, so callers can write without checking whether a log stream is set.
std::ostream& log() {
    static std::ofstream nowhere;  // never opened: writes vanish
    return _AOS_ != nullptr ? *_AOS_ : static_cast<std::ostream&>(nowhere);
}

void start_log(const my_string& path) {
    E.init_log_file(path, false);
    report_unopened_batch_files();
    log() << "Log file path: " << path << "\n";
    log() << "Core Routine Directory: " << VarnexExeDirectory << "\n";
}

bool can_open(const my_string& path) {
    std::ifstream in(path.c_str());
    return in.is_open();
}

// Expects the stream just after the mode line and takes source format, target format, input and
// output, in that order. Genepop then has one more line and Dravik two; the other sources have
// none.
void translate(std::istream& run_list) {
    imp_exp translator;
    translator.set_project(PPP);
    const my_string source = next_line(run_list);
    const my_string target = next_line(run_list);
    const my_string input = next_line(run_list);
    const my_string output = next_line(run_list);

    my_string log_path(input);
    log_path.extract_path();
    log_path += "Varnex_log.txt";
    start_log(log_path);
    initialize_ran3(1);

    if (source == "Genepop") {
        translator.set_genotypic_data(my_atoi(next_line(run_list).c_str()));
    } else if (source == "Dravik") {
        const my_string first = next_line(run_list);
        const my_string second = next_line(run_list);
        translator.set_auxiliary_files(first, second);
    }
    translator.set_export_dir(VarnexExeDirectory.c_str());
    const int from = format_code(source);
    const int to = format_code(target);
    if (from == to) {
        return;
    }
    // The codes differ here, so at most one is unknown and naming one is enough: from "Mega" (3)
    // to an unlisted name (0), the target is reported.
    if (from == kUnknownFormat || to == kUnknownFormat) {
        log() << "Unknown translation format: \"" << (from == kUnknownFormat ? source : target)
              << "\"" << std::endl;
        E.CloseLog_file();
        return;
    }
    const my_string temporary = VarnexExeDirectory + "dum_vxl.vxp";
    {
        // The block closes the temporary file, and so flushes it, before export_data is given its
        // name below.
        std::ofstream tmp(temporary.c_str(), std::ios::out | std::ios::trunc);
        (void)translator.import_data(from, input.c_str(), temporary.c_str(), &tmp);
    }
    {
        std::ofstream out(output.c_str(), std::ios::out | std::ios::trunc);
        (void)translator.export_data(to, temporary.c_str(), output.c_str(), &out);
    }
    E.CloseLog_file();
}

}  // namespace

int create_log_dir(const char* directory, const char* project_file, my_string& folder) {
    std::ifstream in(project_file);
    if (!in.is_open()) {
        const my_string pro = my_string(directory) + "vxl_pro.txt";
        std::ofstream out(pro.c_str(), std::ios::out | std::ios::trunc);
        out << "error" << std::endl;
        return 0;
    }
    in.close();
    folder = project_file;
    folder.remove_extension();
    folder += ".res/";
    (void)MY_CreateDirectory(folder.c_str());
    return 1;
}

int varnstart(const char* directory, BatchOutcome* outcome) {
    BatchOutcome local;
    // A caller that passes null gets a throwaway outcome, so the code below needs no null checks.
    // The counters are added to and not reset here.
    BatchOutcome& result = outcome != nullptr ? *outcome : local;
    if (PPP == nullptr) {
        // Created on the first call and kept for later ones; S below refers into it, so this must
        // come first.
        PPP = new Project();
    }
    settings& S = PPP->run_settings;
    PopGenetics::globalAllelicDB.destroy();
    VarnexExeDirectory = directory;
    read_global_flags(directory);
    initialize_varnex_global_objects();

    run_file = VarnexExeDirectory + "vxl_run.txt";
    std::ifstream run_list(run_file.c_str());
    if (!run_list.is_open()) {
        close_all_global_streams();
        return S.get_data_type();
    }
    // From here on the directory named in the run list replaces the argument, which served to find
    // the list itself. The separator is added because file names are appended directly: "/opt/v"
    // becomes "/opt/v/".
    VarnexExeDirectory = next_line(run_list);
    const int n = VarnexExeDirectory.length();
    if (n > 0 && VarnexExeDirectory[n - 1] != '/' && VarnexExeDirectory[n - 1] != '\\') {
        VarnexExeDirectory += "/";
    }
    settings::num_proj_done = 0;
    const my_string mode = next_line(run_list);

    if (mode == "translate") {
        translate(run_list);
        close_all_global_streams();
        return S.get_data_type();
    }

    const bool explore = mode == "explore";
    const bool associated = mode == "use_ass_settings";
    // Only this mode has a settings line before the first project name, so it must be consumed
    // before proj_file is read.
    if (mode == "use_spe_settings") {
        set_file = next_line(run_list);
    } else {
        set_file = VarnexExeDirectory + "vxl_run.vxs";
    }
    S.set_settings_file(set_file);

    proj_file = next_line(run_list);
    // A last line without a line end still counts, since getline then sets only eof; the read
    // after it fails and ends the loop.
    while (!(proj_file == "end") && !(proj_file == "END") && !run_list.fail()) {
        settings::set_input_file(proj_file);
        PPP->build_res_bac_names();

        my_string folder;
        // This comes before start_log because the log lies in the new folder; leaving here
        // therefore has no log to close.
        if (create_log_dir(VarnexExeDirectory.c_str(), proj_file.c_str(), folder) == 0) {
            result.stopped_early = true;
            break;
        }
        const my_string log_path = folder + "Varnex_log.txt";
        start_log(log_path);
        if (associated) {
            // The settings that belong to this project, not the previous one's.
            set_file = proj_file;
            set_file.remove_extension();
            set_file += ".vxs";
            S.set_settings_file(set_file);
        }
        // Exploring goes ahead without a settings file; the other modes end the whole batch, not
        // just this project.
        if (!can_open(set_file) && !explore) {
            if (associated) {
                log() << "The Core Routine did not find the associated settings:\n    " << set_file
                      << std::endl;
            } else {
                log() << "Core Routine did not find its settings in:\n    " << set_file << std::endl;
            }
            E.CloseLog_file();
            result.stopped_early = true;
            break;
        }
        initialize_ran3(1);

        log() << "Reading project profile section..." << std::endl;
        {
            std::ifstream project(proj_file.c_str());
        }
        log() << "done !" << std::endl;

        S.read_settings(set_file);
        // Two numbers follow the project name in the list. They are taken after read_settings so
        // that the run list has the last word; if the list ends early, KeepNullDistrib is left
        // alone.
        if (!run_list.fail()) {
            S.append_results = my_atoi(next_line(run_list).c_str());
            if (!run_list.fail()) {
                S.KeepNullDistrib = my_atoi(next_line(run_list).c_str());
            }
        }
        settings::set_input_file(proj_file);
        PPP->build_res_bac_names();

        if (explore) {
            log() << "Exploring  " << proj_file << " ..." << std::endl;
            if (PPP->explore(VarnexExeDirectory.c_str()) == 0) {
                PPP->print_error_message();
                ++result.projects_failed;
            }
            log() << "done!" << std::endl;
        } else {
            PPP->runnable = 1;
            log() << "Opening next project..." << std::endl << proj_file << std::endl;
            if (PPP->run() != 0) {
                log() << "Successful run of " << proj_file << std::endl;
                ++result.projects_run;
            } else {
                log() << "Error during run of " << proj_file << std::endl;
                ++result.projects_failed;
            }
        }
        proj_file = next_line(run_list);
        E.CloseLog_file();
        // The stop request is looked at between projects: it overwrites the name just read, so the
        // loop condition ends the batch.
        if (S.is_stop() != 0) {
            proj_file = "end";
        }
        ++settings::num_proj_done;
    }
    // Also after an early end, so nothing written to the batch files is lost.
    close_all_global_streams();
    return S.get_data_type();
}
