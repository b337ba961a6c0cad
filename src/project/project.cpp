#include "project/project.h"

#include <fstream>
#include <ostream>

#include "runenv/errors.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/proj_prep.h"

namespace {

void log_line(const char* text) {
    if (std::ostream* log = _AOS_) {
        *log << text << std::endl;
    }
}

}  // namespace

Project::Project() { set_run_settings(&run_settings); }

Project::~Project() = default;

void Project::build_res_bac_names() {
    my_string stem(settings::get_input_file());
    stem.remove_extension();
    const my_string result = stem + ".htm";
    run_settings.set_result_file(result);
    run_settings.set_backup_file(stem + ".bac");
    my_string folder(result);
    folder.extract_path();
    run_settings.set_project_dir(folder);
}

void Project::print_error_message() {
    const my_string path = VarnexExeDirectory + "vxl_pro.txt";
    std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc);
    out << "error" << std::endl;
}

void Project::clean() {
    allele_db.destroy();
    E.set_result_file(nullptr);
}

int Project::run() {
    xmlOutput = run_settings.XMLOutput != 0;
    if (runnable == 0) {
        if (std::ostream* log = _AOS_) {
            *log << "\n No valid project is opened...." << std::endl;
        }
        return 0;
    }
    ++run_number;
    const my_string project_name(settings::get_input_file());
    cleaner copies;
    const bool cleaned = copies.execute(locus_separator(), project_name.c_str()) != 0;
    bool readable = false;
    if (cleaned) {
        settings::set_input_file(my_string(copies.get_clean_proj()));
        run_settings.set_result_folder(my_string(copies.get_proj_dir()));
        std::ifstream project(copies.get_clean_proj());
        readable = project.is_open();
    } else if (std::ostream* log = _AOS_) {
        *log << "\nAn error has occurred while cleaning-up the project...\n";
    }
    if (!readable) {
        if (std::ostream* log = _AOS_) {
            *log << "Error opening project... " << project_name << std::endl;
        }
        print_error_message();
        copies.rm_clean_files();
        clean();
        settings::set_input_file(project_name);
        return 0;
    }
    log_line("The project file was cleaned and opened; reading its sections and running "
             "analyses are not available in this build of the engine: no analysis was run.");
    copies.rm_clean_files();
    clean();
    settings::set_input_file(project_name);
    return 1;
}

int Project::explore(const char*) {
    std::ifstream project(settings::get_input_file().c_str());
    if (!project.is_open()) {
        E.error(ERROR, "Project::explore()", 126);
        return 0;
    }
    log_line("Exploring a project is not available in this build of the engine.");
    return 0;
}
