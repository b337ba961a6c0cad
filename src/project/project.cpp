#include "project/project.h"

#include <fstream>
#include <ostream>

#include "runenv/errors.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/proj_prep.h"

Project::Project() {
    set_run_settings(&run_settings);
    set_path_resolver(cleaned_copy_resolver(run_settings));
}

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
        engine_log() << "\n No valid project is opened...." << std::endl;
        return 0;
    }
    ++run_number;
    // The project path is read once here and travels as a parameter from
    // now on; the cleaned copy's path never replaces it in the settings.
    const my_string project_path(settings::get_input_file());
    std::ostream& log = engine_log();
    cleaner copies;
    const int result = run_cleaned(copies, project_path, log);
    copies.rm_clean_files();
    clean();
    return result;
}

int Project::run_cleaned(cleaner& copies, const my_string& project_path, std::ostream& log) {
    if (copies.execute(locus_separator(), project_path.c_str()) == 0) {
        log << "\nAn error has occurred while cleaning-up the project...\n";
        return fail_to_open(project_path, log);
    }
    run_settings.set_result_folder(my_string(copies.get_proj_dir()));
    // The readers of the project's sections read external files from their
    // cleaned copies, which lie in the cleaner's folder of copies.
    run_settings.set_project_dir(my_string(copies.get_copies_dir()));
    const my_string cleaned_path(copies.get_clean_proj());
    std::ifstream project(cleaned_path.c_str());
    if (!project.is_open()) {
        return fail_to_open(project_path, log);
    }
    log << "The project file was cleaned and opened; reading its sections and running "
           "analyses are not available in this build of the engine: no analysis was run."
        << std::endl;
    return 1;
}

int Project::fail_to_open(const my_string& project_path, std::ostream& log) {
    log << "Error opening project... " << project_path << std::endl;
    print_error_message();
    return 0;
}

int Project::explore(const char*) {
    std::ifstream project(settings::get_input_file().c_str());
    if (!project.is_open()) {
        E.report(ERROR, "Project::explore()", MessageCode::UNABLE_TO_OPEN_PROJECT_FILE);
        return 0;
    }
    engine_log() << "Exploring a project is not available in this build of the engine."
                 << std::endl;
    return 0;
}
