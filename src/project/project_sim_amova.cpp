// One AMOVA of a collection of simulated samples, with a matrix of its own, so that the
// project's distance matrix stays as it was.
#include "amova/amova_results.h"
#include "project/project.h"
#include "runenv/settings.h"
#include "samples/sample.h"

double Samples::minimalAMOVA(Haplo_DB& list, Project& project) {
    settings& run = project.run_settings;
    Haplo_DB* const haplotypes_before = run.current_haplo_list;
    Samples* const samples_before = run.current_samples;
    // The matrix is computed in a project of its own under the run's values.
    Project temporary;
    temporary.run_settings = run;
    temporary.dist_mat.set_conventional_fst(1);
    run.current_haplo_list = &list;
    amova_results results;
    if (temporary.calc_dist_matrix(list, run.DistanceMethodAMOVA, run.GammaAValueAMOVA) != 0) {
        (void)project.AMOVA(temporary.dist_mat, list, *this, *project.structure, project.allele_db,
                            &results);
    }
    run.current_haplo_list = haplotypes_before;
    run.current_samples = samples_before;
    return results.fst;
}
