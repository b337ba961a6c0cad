// Stand-in for the haplotype-frequency and linkage-disequilibrium sections
// of the per-sample drivers of unphased genotypes, until those drivers run
// their sections themselves: the EM phase estimation (task 8, after the
// Gibbs step's stand-in) and the exact test of linkage disequilibrium between
// pairs of loci (task 16), without the sections' headings and citations. The drivers' own sections
// replace this file and its one call in the standard sample's driver.
#include <fstream>

#include "popgen/popgen.h"
#include "runenv/settings.h"

void PopGenetics::run_em_phase_tasks(settings& run) {
    if (sample_profile.GenotypicData == 0 || sample_profile.GameticPhase != 0 ||
        run.ofs() == nullptr) {
        return;
    }
    // The progress line of the task was set by the Gibbs step before this.
    if ((run.TaskNumber & TASK_HAPLOTYPE_FREQUENCIES) != 0) {
        if (run.is_stop() != 0) {
            return;
        }
        if (run.ComputeAllHaplotypesEM != 0 || run.ComputeAllAllelesEM != 0) {
            (void)comp_gam_phase_EM(run);
            if (run.is_stop() != 0) {
                return;
            }
        }
    }
    if ((run.TaskNumber & TASK_LINKAGE_DISEQUILIBRIUM) != 0 && run.MakeExactTestLD != 0) {
        calc_all_link_dis(*run.ofs(), sample_genotypes, run, run.InitialConditionsEM,
                          run.MarkovChainStepsLD, run.MaximumNumOfIterationsEM, run.EpsilonValue);
    }
}
