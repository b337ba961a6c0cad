// The plain EM of haplotype frequencies (no inbreeding): a phenotype list is
// resolved into all its compatible genotypes, whose haplotypes go into a
// haplotype list; then, from several random starting points, E and M steps
// alternate until the summed change of the frequencies falls below a
// threshold, and the start of largest log-likelihood is kept. Used by
// Population::calc_ML_hapl_freq; the EM with inbreeding shares its
// preparation and its constants. Keeps no state between calls.
#pragma once

#include "datamodel/alldb.h"
#include "datamodel/hpopdb.h"
#include "datamodel/phendb.h"

class settings;

// What distinguishes the callers of the multi-start loop.
struct PlainEmPlan {
    int starts = 1;
    int max_iterations = 1000;
    double epsilon = 1e-7;
    double maxima_tolerance = 1e-6; // maxima closer than this count once
    double work_per_start = 100.0;  // added to the work done after each start ...
    bool work_by_loci = false;      // ... or e to the power of the first haplotype's loci
    // A start that has run more than 200 iterations ends once its current
    // log-likelihood is below the best of the earlier starts.
    bool give_up_after_200 = false;
};

// The log-likelihood of a list whose probabilities cannot all be computed.
inline constexpr double IMPOSSIBLE_LN_LIKELIHOOD = -3.4028234663852886e38;
// What an estimation returns when the stop flag of the settings is set.
inline constexpr double STOPPED_ESTIMATION = -1000.0;

// True for the log-likelihood of an estimate that was found: neither the
// value of a list whose probabilities cannot all be computed (no start, no
// iteration, a phenotype of probability 0) nor anything beyond it. Only such
// a value may be printed, resampled or tested.
inline bool ln_likelihood_found(double ln_l) {
    return ln_l > IMPOSSIBLE_LN_LIKELIHOOD && ln_l < -IMPOSSIBLE_LN_LIKELIHOOD;
}

// True when an EM has a random start and an iteration to run. Otherwise
// false, after one ERROR at `place` that names the settings which leave it
// without them ("InitialConditionsEM=0, MaximumNumOfIterationsEM=0",
// `starts_key` naming the caller's key of the starts) and says
// `consequence` after them.
bool em_counts_usable(const char* place, const char* starts_key, int starts, int max_iterations,
                      const char* consequence);

// Merges identical phenotypes when EMCheckPhenRedundancy is set, builds the
// compatible genotypes of every phenotype into `haplotypes` (with a
// reference list, only those whose haplotypes on the flagged reference loci
// are in it with a frequency above 0) and, with `compact` set, shrinks the
// haplotypes to the loci that the allele database holds as polymorphic.
void prepare_plain_em(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                      TAlleleDB* alleles, int recessive, int compact, char missing,
                      TPopHaploDB* reference = nullptr, int* reference_loci = nullptr);

// Deletes every haplotype of the list, its flags and its reference.
void delete_haplotypes(TPopHaploDB& list);

// The starts of the plan on the prepared lists. The frequencies of the best
// start are left in `haplotypes` (its current and previous frequencies); the
// result is its log-likelihood, or STOPPED_ESTIMATION when the stop flag is
// found set after a start (the frequencies are then that start's).
// `nb_maxima` receives the number of distinct maxima.
double plain_em_multi_start(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                            const PlainEmPlan& plan, int& nb_maxima);

// The whole estimation: STOPPED_ESTIMATION at once when the stop flag is set,
// else prepare_plain_em, then plain_em_multi_start.
double plain_em_estimate(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                         TAlleleDB* alleles, int recessive, int compact, char missing,
                         const PlainEmPlan& plan, int& nb_maxima);
