// STAND-IN for the EM estimator of haplotype frequencies with inbreeding of
// the phase estimation. Until that estimator is built (it replaces this file),
// a plain EM serves its callers in this class (bootstrap standard deviations,
// subset frequencies, the resampling test of linkage disequilibrium): every
// compatible genotype of every phenotype is built, frequencies start at random
// (1 + 1000 u, normalised), E and M steps alternate until the summed absolute
// change falls below the threshold or the maximum number of iterations is
// reached, maxima closer than 1e-6 count once, 100 units of work are added
// after each start, and the best start's frequencies are left in the list.
// It knows no inbreeding and no reference list: its callers ask for neither.
#include <cassert>

#include "runenv/settings.h"
#include "samples/plain_em.h"
#include "samples/popbase.h"

double Population::calc_ML_hapl_freq_hill95_LD(TPhenDB& phenotypes, TPopHaploDB& haplotypes,
                                               settings& run, int& nb_maxima, int const& inbreeding,
                                               double& /*inbreeding_coeff*/, TPopHaploDB* reference,
                                               int* /*reference_loci*/, int const& compact,
                                               int const& starts, int const& max_iterations,
                                               double const& epsilon) {
    assert(inbreeding == 0 && reference == nullptr &&
           "the plain EM estimates neither inbreeding nor against a reference");
    (void)inbreeding;
    (void)reference;
    PlainEmPlan plan;
    plan.starts = starts;
    plan.max_iterations = max_iterations;
    plan.epsilon = epsilon;
    return plain_em_estimate(phenotypes, haplotypes, run, sample_alleles, recessive, compact,
                             sample_profile.MissingData, plan, nb_maxima);
}
