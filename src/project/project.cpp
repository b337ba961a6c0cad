/*
 * Sets up and empties the parts of a project, names its output files and checks whether its group
 * structure suits an AMOVA. The constructor creates the samples collection and the structure,
 * clean() empties them without replacing them, and the destructor deletes them. Either pointer
 * stays null when its allocation failed, hence the null tests in clean() and IsAmovaStructure().
 */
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

// Deletes whatever the two pointers hold, so a group pass must have put the project's own samples
// back before this runs.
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
    // The extension and the path are cut in place, hence the separate copies: input "a/b.vxp"
    // gives "a/b.htm" and "a/b.bac".
    stem.remove_extension();
    const my_string result = stem + ".htm";
    run_settings.set_result_file(result);
    run_settings.set_backup_file(stem + ".bac");
    my_string folder(result);
    folder.extract_path();
    run_settings.set_project_dir(folder);
}

void Project::print_error_message() {
    // No separator is added here, so VarnexExeDirectory must end with one.
    const std::string path = std::string(VarnexExeDirectory.c_str()) + "vxl_pro.txt";
    if (replace_work_file(path, "error\n") == 0) {
        std::cerr << "Unable to write \"" << path
                  << "\" (or a file that no run wrote stands there): the failed reading of the "
                     "project is not recorded there."
                  << std::endl;
    }
}

// The structure is reset before the samples because its groups hold pointers to them; the allele
// database, which the samples point at, is emptied after them.
void Project::clean() {
    dist_mat.reset();
    if (structure != nullptr) {
        structure->reset();
    }
    if (samples != nullptr) {
        // A stopped run leaves the gene copies it did not give back yet to the end of the
        // process, which gives back at once what takes seconds piece by piece at 10^7 copies.
        samples->clean_or_leave_to_the_process_end(&run_settings);
    }
    haplo_list.reset();
    allele_db.destroy();
    E.set_result_file(nullptr);
}

int Project::IsAmovaStructure() {
    // A null structure counts as 0 samples and 0 groups, so the loop over the groups below never
    // dereferences it.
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
    // These checks do not exclude one another: with an empty samples collection, 0 samples and 0
    // groups meet all three conditions, the last with an empty detail.
    if (nb_samples == 0) {
        E.report(WARNING, kAmovaStructurePlace, MessageCode::NO_SAMPLES_HAVE_BEEN_DEFINED);
        result = 0;
    }
    if (nb_groups == 0) {
        E.report(WARNING, kAmovaStructurePlace, MessageCode::NO_GROUP_S_HAVE_BEEN_DEFINED);
        result = 0;
    }
    // Equal counts stand for one sample per group: 4 samples in 4 groups fail, 5 in 4 pass. A
    // single sample in a single group is let through.
    if (nb_samples == nb_groups && nb_samples != 1) {
        // Each group holds one sample: the groups and their samples are named.
        std::string held;
        for (int g = 0; g < nb_groups; ++g) {
            for (const Population* sample : structure->groups[static_cast<std::size_t>(g)]) {
                held += (held.empty() ? "" : ", ") + std::string("Group #") +
                        std::to_string(g + 1) + ": \"" + sample->sample_name.c_str() + "\"";
            }
        }
        const my_string detail =
            held.empty() ? my_string()
                         : my_string(("each group holds one sample (" + held +
                                      "): the AMOVA compares the samples within groups, and needs "
                                      "a group of two samples or more")
                                         .c_str());
        E.report(WARNING, kAmovaStructurePlace,
                 MessageCode::INVALID_STRUCTURE_ONLY_ONE_POPULATION_PER_GROUP, detail);
        result = 0;
    }
    return result;
}
