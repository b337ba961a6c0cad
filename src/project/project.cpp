#include "project/project.h"

#include <fstream>
#include <iostream>
#include <new>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/work_files.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/proj_prep.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kAmovaStructurePlace = "Project::IsAmovaStructure()";

} // namespace

Project::Project() {
    link_profile();
    try {
        samples = new Samples();
        structure = new Structure();
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, "Project::Project()", MessageCode::NOT_ENOUGH_MEMORY);
    }
}

Project::~Project() {
    delete samples;
    delete structure;
}

void Project::link_profile() {
    set_run_settings(&run_settings);
    set_path_resolver(cleaned_copy_resolver(run_settings));
}

void Project::build_res_bac_names() {
    run_settings.set_project_file(settings::get_input_file());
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
    const std::string path = std::string(VarnexExeDirectory.c_str()) + "vxl_pro.txt";
    if (replace_work_file(path, "error\n") == 0) {
        std::cerr << "Unable to write \"" << path
                  << "\" (or a file that no run wrote stands there): the failed reading of the "
                     "project is not recorded there."
                  << std::endl;
    }
}

void Project::clean() {
    dist_mat.reset();
    if (structure != nullptr) {
        structure->reset();
    }
    if (samples != nullptr) {
        samples->clean();
    }
    haplo_list.reset();
    allele_db.destroy();
    E.set_result_file(nullptr);
}

int Project::IsAmovaStructure() {
    const int nb_samples = structure != nullptr ? structure->nb_grouped_samples : 0;
    const int nb_groups = structure != nullptr ? structure->nb_groups : 0;
    // Samples without any group: the project defines no group structure,
    // which is what the user must hear, not that there are no samples.
    if (nb_samples == 0 && nb_groups == 0 && samples != nullptr && samples->IsEmpty() == 0) {
        E.report(WARNING, kAmovaStructurePlace, MessageCode::NO_GROUP_S_HAVE_BEEN_DEFINED,
                 "no group structure was defined: the AMOVA needs the samples in groups, "
                 "which the [[Structure]] section of the project file gives");
        return 0;
    }
    int result = 1;
    if (nb_samples == 0) {
        E.report(WARNING, kAmovaStructurePlace, MessageCode::NO_SAMPLES_HAVE_BEEN_DEFINED);
        result = 0;
    }
    if (nb_groups == 0) {
        E.report(WARNING, kAmovaStructurePlace, MessageCode::NO_GROUP_S_HAVE_BEEN_DEFINED);
        result = 0;
    }
    if (nb_samples == nb_groups && nb_samples != 1) {
        E.report(WARNING, kAmovaStructurePlace,
                 MessageCode::INVALID_STRUCTURE_ONLY_ONE_POPULATION_PER_GROUP);
        result = 0;
    }
    return result;
}
