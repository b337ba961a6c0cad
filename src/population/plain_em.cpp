/*
 * Estimates haplotype frequencies by an EM algorithm run from several random starts, keeping the
 * start with the highest log-likelihood. Preparation builds the genotypes of each phenotype and
 * fills the haplotype list; it must come before the starts, which reuse both. All starts work in
 * place on the same haplotype list, so the best frequencies are saved aside and written back at
 * the end. The run settings carry the progress count and the user's stop request, which is looked
 * at between starts and not inside one.
 */
#include "population/plain_em.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "runenv/settings.h"

namespace {

// The spread of the random starting frequencies: each haplotype starts
// with weight 1 + 1000 u.
constexpr int kStartSpread = 1000;
// cleanDB deletes the haplotypes below its threshold: with 2.0, all of them.
constexpr double kDeleteAll = 2.0;
// Past this many iterations a start may be given up (see PlainEmPlan).
constexpr int kIterationsBeforeGivingUp = 200;

// The gene copies of the list: twice the individuals it counts.
double gene_copies(const TPhenDB& phenotypes) {
    // Summing the observation counts, not the list entries, keeps the total right when one
    // phenotype stands for several individuals.
    double n = 0.0;
    for (const TPhenotype* p : phenotypes) {
        n += p->obs_count();
    }
    return 2.0 * n;
}

// One start: random frequencies, then E and M steps. Returns the
// log-likelihood of the last E-step (of the frequencies that entered the
// last iteration).
double run_start(TPhenDB& phenotypes, TPopHaploDB& haplotypes, double copies,
                 const PlainEmPlan& plan, double best) {
    (void)haplotypes.assign_rand_init_freq(kStartSpread);
    // The order matters: genotypes are updated from the current frequencies, then the haplotypes
    // from those genotypes. With a limit below 1 no iteration runs, which em_counts_usable lets a
    // caller rule out beforehand.
    for (int iteration = 1; iteration <= plan.max_iterations; ++iteration) {
        phenotypes.update_genotypes();
        phenotypes.update_hapl_freq(haplotypes);
        // Dividing by the gene copies turns the haplotypes' totals into frequencies; with no
        // individuals the division by 0 is skipped.
        if (copies > 0.0) {
            for (TPopHaplotype* h : haplotypes) {
                *h /= copies;
            }
        }
        if (haplotypes.convergence(plan.epsilon) != 0) {
            break;
        }
        // The first iteration that can give up is 201. The likelihood comes last in the condition,
        // so it is not computed in earlier iterations or when the plan does not allow giving up.
        if (plan.give_up_after_200 && iteration > kIterationsBeforeGivingUp &&
            phenotypes.calc_ln_likelihood() < best) {
            break;
        }
    }
    return phenotypes.calc_ln_likelihood();
}

} // namespace

// The redundancy check precedes the building of genotypes, so that these are built on the list it
// leaves. With a reference list, each phenotype gets only genotypes compatible with it; without
// one, all are built. Compacting needs the allele lists and is skipped when there are none.
void prepare_plain_em(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                      TAlleleDB* alleles, int recessive, int compact, char missing,
                      TPopHaploDB* reference, int* reference_loci) {
    if (run.EMCheckPhenRedundancy != 0) {
        phenotypes.check_pheno_redundancy();
    }
    if (reference == nullptr) {
        (void)phenotypes.build_all_genotypes(haplotypes, alleles, recessive);
    } else {
        for (TPhenotype* p : phenotypes) {
            p->build_compatible_genotypes(*reference, reference_loci, haplotypes, alleles,
                                          recessive, 0.0);
        }
    }
    if (compact != 0 && alleles != nullptr) {
        haplotypes.compact(alleles, missing);
    }
}

void delete_haplotypes(TPopHaploDB& list) {
    // A relative frequency is at most 1, so a threshold of 2.0 lies above all of them.
    double all = kDeleteAll;
    list.cleanDB(all);
    list.empty();
}

// Returns the best log-likelihood and leaves its frequencies in the haplotypes. After a stop it
// returns STOPPED_ESTIMATION instead: nb_maxima then counts the starts done so far, and the
// haplotypes hold the last start's frequencies, not the best ones.
double plain_em_multi_start(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                            const PlainEmPlan& plan, int& nb_maxima) {
    const double copies = gene_copies(phenotypes);
    const int nb_haplotypes = haplotypes.nb_haplotypes();
    // The work of a start is either the plan's fixed amount or e to the number of loci, read from
    // the first haplotype: about 20.1 for 3 loci, and 1 for an empty list.
    const double work_per_start =
        !plan.work_by_loci
            ? plan.work_per_start
            : std::exp(static_cast<double>(nb_haplotypes > 0 ? haplotypes[0]->nb_loci() : 0));
    std::vector<double> best_freq(static_cast<size_t>(nb_haplotypes) + 2, 0.0);
    std::vector<double> best_old_freq(best_freq.size(), 0.0);
    std::vector<double> maxima;
    double best = IMPOSSIBLE_LN_LIKELIHOOD;
    bool kept = false;
    nb_maxima = 0;

    for (int start = 0; start < plan.starts; ++start) {
        const double ln_l = run_start(phenotypes, haplotypes, copies, plan, best);
        // The comparison is strict, so among starts of equal likelihood the earliest is kept.
        if (ln_l > best) {
            best = ln_l;
            kept = true;
            for (int k = 0; k < nb_haplotypes; ++k) {
                best_freq[static_cast<size_t>(k)] = haplotypes[k]->freq();
                best_old_freq[static_cast<size_t>(k)] = haplotypes[k]->old_freq();
            }
        }
        bool known = false;
        // A start is compared with the first value recorded for each maximum. With a tolerance of
        // 0.01, -100.000 and -100.008 count as one maximum, but a later -100.016 is a second one,
        // since -100.008 was not recorded.
        for (double m : maxima) {
            if (std::fabs(m - ln_l) < plan.maxima_tolerance) {
                known = true;
                break;
            }
        }
        if (!known) {
            maxima.push_back(ln_l);
        }
        run.set_work_done(run.work_done() + work_per_start);
        run.print_message();
        if (run.is_stop() != 0) {
            nb_maxima = static_cast<int>(maxima.size());
            return STOPPED_ESTIMATION;
        }
    }

    nb_maxima = static_cast<int>(maxima.size());
    // When no start rose above the initial value nothing was saved, and writing back would set
    // every frequency to 0.
    if (kept) {
        for (int k = 0; k < nb_haplotypes; ++k) {
            haplotypes[k]->set_freq(best_freq[static_cast<size_t>(k)]);
            haplotypes[k]->set_old_freq(best_old_freq[static_cast<size_t>(k)]);
        }
    }
    return best;
}

double plain_em_estimate(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                         TAlleleDB* alleles, int recessive, int compact, char missing,
                         const PlainEmPlan& plan, int& nb_maxima) {
    // A stop already requested avoids the building of genotypes; nb_maxima is then left as the
    // caller passed it.
    if (run.is_stop() != 0) {
        return STOPPED_ESTIMATION;
    }
    prepare_plain_em(phenotypes, haplotypes, run, alleles, recessive, compact, missing);
    return plain_em_multi_start(phenotypes, haplotypes, run, plan, nb_maxima);
}

// Both counts must be at least 1. One error names each count that fails, so 0 starts and 0
// iterations are reported together, separated by a comma and followed by the consequence.
bool em_counts_usable(const char* place, const char* starts_key, int starts, int max_iterations,
                      const char* consequence) {
    if (starts >= 1 && max_iterations >= 1) {
        return true;
    }
    std::string keys;
    if (starts < 1) {
        keys = std::string(starts_key) + "=" + std::to_string(starts);
    }
    if (max_iterations < 1) {
        keys += (keys.empty() ? "" : ", ") + std::string("MaximumNumOfIterationsEM=") +
                std::to_string(max_iterations);
    }
    E.report(ERROR, place, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
             my_string((keys + ": " + consequence).c_str()));
    return false;
}
