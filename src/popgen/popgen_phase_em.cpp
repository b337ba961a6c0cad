// The per-sample driver of the EM estimation of haplotype frequencies and
// gametic phases of unphased diploid genotypes: the zipper over windows of
// loci along one or more locus orders, the conventional one-pass estimate
// with its standard deviations, tables and bi-locus frequencies, and the
// single-locus allele frequencies.
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iomanip>
#include <ios>
#include <memory>
#include <new>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "popgen/popgen.h"
#include "population/plain_em.h"
#include "runenv/references.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kPlace = "PopGenetics::comp_gam_phase_EM()";
constexpr const char* kStars = "*************************************************************";
constexpr const char* kNoEstimate = "No estimate of the haplotype frequencies was found\n";
constexpr const char* kNotComputed = "not computed";
constexpr const char* kNoEmRun = "Not computed: the EM has no start or no iteration\n";
// The bootstrap of the one-pass estimate always stops at this threshold.
constexpr double kBootstrapEpsilon = 1e-7;

// The values of the settings that one call of the driver reads, copied at
// entry; the inbreeding coefficient is shared by every estimate of the call.
struct EmCall {
    explicit EmCall(const settings& s)
        : estimate(s.ComputeAllHaplotypesEM), alleles(s.ComputeAllAllelesEM), zipper(s.EMUseZipper),
          window(s.EMWinSize), orders(s.EMNumZipRandOrders), starts(s.InitialConditionsEM),
          max_iterations(s.MaximumNumOfIterationsEM), epsilon(s.EpsilonValue),
          inbreeding(s.EMEstimateInbreedingCoeff), coefficient(s.EMInbreedingFixedVal),
          compaction(s.CompactHaplotypeDataBaseEM), replicates(s.NumBootstrapReplicatesEM),
          bootstrap_starts(s.NumInitCondBootstrapEM), pairs(s.ComputeAllSubHaplotypesEM),
          threshold(s.FrequencyThreshold), print_blocks(s.print_em_results) {}

    int estimate;
    int alleles;
    int zipper;
    int window;
    int orders;
    int starts;
    int max_iterations;
    double epsilon;
    int inbreeding;
    double coefficient;
    int compaction;
    int replicates;
    int bootstrap_starts;
    int pairs;
    double threshold;
    int print_blocks;
    int nb_maxima = 0;
};

// A phenotype database and the haplotype database its genotypes point into.
struct EmPair {
    TPhenDB phen;
    TPopHaploDB hap;
};

// The estimate of the best locus order so far.
struct BestOrder {
    double ln_likelihood = IMPOSSIBLE_LN_LIKELIHOOD;
    int nb_maxima = 0;
    std::unique_ptr<EmPair> pair;
    std::vector<int> included;
    std::vector<int> order;
};

void write_counts(std::ostream& os, const PopGenetics& sample, const EmCall& c, int nb_maxima) {
    os << "No. of gene copies in sample                : " << sample.individual_gene_copies()
       << "\n";
    os << "No. of random initial conditions for EM     : " << c.starts << "\n";
    os << "No. of different maximum likelihoods found  : " << nb_maxima << "\n";
    os.setf(std::ios::scientific);
    os << "Epsilon value for stopping iterations       : " << c.epsilon << "\n";
}

void write_inbreeding(std::ostream& os, const EmCall& c, const TPhenDB& phen) {
    if (c.inbreeding != 0) {
        os << "Inbreeding coefficient                      : " << phen.inbreeding_coeff() << "\n";
    }
}

void log_done() {
    engine_log() << "\t\tdone !" << std::endl;
}

// The estimate of one window: the phenotypes restricted to the included loci,
// and their compatible genotypes (with a reference, those whose haplotypes on
// the reference loci the reference holds) with their haplotypes.
double estimate_window(PopGenetics& sample, settings& run, EmCall& c, EmPair& pair,
                       std::vector<int>& included, TPopHaploDB* reference,
                       std::vector<int>* reference_loci) {
    pair.phen.build_sub_PhenDB(included.data(), sample.sample_genotypes);
    // Each window starts from an empty list: the haplotypes of an earlier
    // window are shorter and would only weigh on the total and the memory.
    pair.hap.empty();
    const int no_compaction = 0;
    return sample.calc_ML_hapl_freq_hill95_LD(
        pair.phen, pair.hap, run, c.nb_maxima, c.inbreeding, c.coefficient, reference,
        reference_loci != nullptr ? reference_loci->data() : nullptr, no_compaction, c.starts,
        c.max_iterations, c.epsilon);
}

// The bootstrap replicates that the standard deviations can rest on, when
// the EM runs: none when none are asked for (a negative number asks for
// none), and none, after one report, when a replicate has no start of its own.
int usable_replicates(const EmCall& c) {
    if (c.replicates < 1) {
        return 0;
    }
    if (c.bootstrap_starts < 1) {
        E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                 my_string(("NumInitCondBootstrapEM=" + std::to_string(c.bootstrap_starts) +
                            ": the bootstrap replicates have no EM start; the standard "
                            "deviations are not computed")
                               .c_str()));
        return 0;
    }
    return c.replicates;
}

// An estimate that found nothing, from settings in range: the estimator has
// said why; this says what of the section is left out.
void report_no_estimate(const char* what) {
    E.report(ERROR, kPlace, MessageCode::NUMERICAL_ERROR,
             my_string(what) + ": no estimate of the haplotype frequencies was found; its "
                               "haplotype and genotype tables are not computed");
}

// The zipper: windows of `window` loci taken along one locus order (the
// natural one, or `orders` random ones), each window estimated with the
// genotypes that agree with the previous estimate on the loci before it; the
// order of highest log-likelihood is written. A window that finds no
// estimate ends its order, whose later windows would rest on it. Returns
// false, after a report, when the window size does not fit the number of
// loci.
bool zipper_em(PopGenetics& sample, settings& run, EmCall& c, bool em_runs, std::fstream& os) {
    const int L = sample.sample_genotypes.num_loci();
    const int W = c.window;
    if (W < 1 || W > L) {
        E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                 my_string(("EMWinSize=" + std::to_string(W) + " does not fit the " +
                            std::to_string(L) + " loci of the sample; the zipper is skipped")
                               .c_str()));
        return false;
    }
    // One phenotype per individual from here on, for the rest of the run.
    sample.sample_genotypes.explode_base();
    int orders_asked = c.orders;
    if (orders_asked < 0) {
        E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                 my_string(("EMNumZipRandOrders=" + std::to_string(orders_asked) +
                            " is negative; the loci are taken in their natural order")
                               .c_str()));
        orders_asked = 0;
    }
    const int K = L / W;
    const int R = orders_asked == 0 ? 1 : orders_asked;
    engine_log() << "\t\tComputing ML haplotype frequencies using the EM algorithm...\n";
    const auto nb = static_cast<std::size_t>(L);
    BestOrder best;
    for (int r = 1; em_runs && r <= R; ++r) {
        std::vector<int> included(nb, 0);
        std::vector<int> reference_loci(nb, 0);
        std::vector<int> order(nb);
        std::iota(order.begin(), order.end(), 0);
        if (orders_asked != 0) {
            long cell = 1;
            for (int i = L - 1; i >= 1; --i) {
                const auto j = static_cast<int>(i * ran3(&cell));
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
            }
        }
        for (int p = 0; p < W; ++p) {
            included[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])] = 1;
            reference_loci[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])] = 1;
        }
        // `last` holds the estimate after the last processed window; `next`
        // receives the current window's, and the two change places after it.
        auto last = std::make_unique<EmPair>();
        auto next = std::make_unique<EmPair>();
        double ln_l = estimate_window(sample, run, c, *last, included, nullptr, nullptr);
        for (int w = 1; w < K && ln_likelihood_found(ln_l); ++w) {
            for (int p = w * W; p < w * W + W && p < L; ++p) {
                included[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])] = 1;
            }
            ln_l = estimate_window(sample, run, c, *next, included, &last->hap, &reference_loci);
            for (int p = w * W; p < w * W + W && p < L; ++p) {
                reference_loci[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])] = 1;
            }
            std::swap(last, next);
        }
        if (ln_likelihood_found(ln_l) && ln_l > best.ln_likelihood) {
            best.ln_likelihood = ln_l;
            best.nb_maxima = c.nb_maxima;
            best.pair = std::move(last);
            best.included = included;
            best.order = order;
        }
    }
    if (em_runs && best.pair == nullptr) {
        report_no_estimate("Zipper version of the EM algorithm");
    }
    if (c.print_blocks == 0) {
        return true;
    }
    os << "\n----------------------------------\n"
       << "Zipper version of the EM algorithm\n"
       << "----------------------------------\n";
    write_counts(os, sample, c, best.nb_maxima);
    os << "\nWindow size for zipper EM                   : " << W << "\n";
    os << "Number or loci order                        : " << R << "\n";
    if (best.pair == nullptr) {
        os << "LogLhood  : " << kNotComputed << "\n" << kNoEstimate;
        engine_log() << "\t\tdone." << std::endl;
        return true;
    }
    os << "Loci within window                          : ";
    for (const int locus : best.order) {
        if (best.included[static_cast<std::size_t>(locus)] != 0) {
            os << locus + 1 << " ";
        }
    }
    os << "\n";
    os.setf(std::ios::fixed);
    os << std::setprecision(10) << "LogLhood  : " << best.ln_likelihood << "\n";
    write_inbreeding(os, c, best.pair->phen);
    engine_log() << "\t\tdone." << std::endl;
    // The zipper runs no bootstrap: its table has no standard deviations.
    best.pair->hap.print(os, 1, c.threshold, false);
    os << "\n//------------------------------------------------------\n\n";
    best.pair->phen.printGenotypeFrequencies(os, c.threshold);
    return true;
}

} // namespace

int PopGenetics::comp_gam_phase_EM(settings& run) {
    EmCall c(run);
    std::fstream& os = *run.ofs();
    const bool zipper_chosen = c.zipper == 1;
    const bool one_pass = !zipper_chosen || c.alleles != 0;
    const bool estimates_asked =
        (zipper_chosen && c.estimate != 0) || (one_pass && (c.estimate != 0 || c.alleles != 0));
    // Said once, before anything is estimated: an estimate needs a start and
    // an iteration.
    const bool em_runs =
        !estimates_asked ||
        em_counts_usable(kPlace, "InitialConditionsEM", c.starts, c.max_iterations,
                         "the EM has no start or no iteration; the haplotype frequencies are not "
                         "computed");
    try {
        if (zipper_chosen && c.estimate != 0 && zipper_em(*this, run, c, em_runs, os)) {
            c.compaction = 0;
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kPlace, MessageCode::NOT_ENOUGH_MEMORY);
    }
    if (!one_pass) {
        return 1;
    }
    // The replicates of every bootstrap of the call, the pairs' and the
    // loci's included.
    const int replicates = em_runs ? usable_replicates(c) : 0;
    if (c.estimate != 0) {
        double ln_l = IMPOSSIBLE_LN_LIKELIHOOD;
        if (em_runs) {
            ln_l = calc_ML_hapl_freq_hill95_LD(sample_genotypes, em_haplotypes, run, c.nb_maxima,
                                               c.inbreeding, c.coefficient, nullptr, nullptr,
                                               c.compaction, c.starts, c.max_iterations, c.epsilon);
        }
        const bool estimated = ln_likelihood_found(ln_l);
        if (em_runs && !estimated) {
            report_no_estimate("Conventional EM algorithm (one pass)");
        }
        if (c.print_blocks != 0) {
            os << "\n-------------------------------------\n"
               << "Conventional EM algorithm  (one pass)\n"
               << "-------------------------------------\n";
            write_counts(os, *this, c, estimated ? c.nb_maxima : 0);
            os.setf(std::ios::fixed | std::ios::showpoint | std::ios::right);
            os << std::setprecision(10) << "LogLHood  : ";
            if (estimated) {
                os << ln_l;
            } else {
                os << kNotComputed;
            }
            os << "\n\n";
            References(os, "EM_haplotype_freq_1995");
            os << "\n";
            if (estimated) {
                write_inbreeding(os, c, sample_genotypes);
            }
            engine_log() << "\t\tdone." << std::endl;
        }
        if (!estimated) {
            // Without an estimate there is nothing to resample or tabulate.
            os << kNoEstimate;
        } else {
            if (replicates == 0) {
                os << "Standard deviations not computed "
                   << "\n";
            } else {
                os << "No. of bootstraps for generating s.d.'s      : " << replicates << "\n";
                run.set_message("Computing ML hapl. freq. standard deviations ...");
                run.print_message();
                if (run.is_stop() != 0) {
                    return static_cast<int>(STOPPED_ESTIMATION);
                }
                engine_log() << "\t\tComputing ML haplotype frequencies standard deviations "
                                "...\n";
                calc_sd_hapl_freq(sample_genotypes, em_haplotypes, run, c.starts, replicates,
                                  c.max_iterations, kBootstrapEpsilon);
                log_done();
            }
            // Fewer than two replicates give no standard deviation.
            em_haplotypes.print(os, 1, c.threshold, replicates > 1);
            sample_genotypes.printGenotypeFrequencies(os, c.threshold);
        }
        if (c.pairs != 0) {
            run.set_message("Computing bi-locus haplotype ML frequencies ...");
            run.print_message();
            if (run.is_stop() != 0) {
                return static_cast<int>(STOPPED_ESTIMATION);
            }
            os << " \n \n"
               << kStars << " \n\nBi-locus ML haplotype frequencies : \n\n"
               << "(" << replicates << " bootstrap replicates)"
               << "\n";
            if (em_runs) {
                engine_log() << "\t\tAnalyzing all pairs of loci...\n";
                calc_all_pairs(os, sample_genotypes, run, c.starts, replicates, c.max_iterations,
                               c.epsilon);
                log_done();
            } else {
                os << kNoEmRun;
            }
        }
    }
    if (c.alleles != 0) {
        os << " \n \n"
           << kStars << " \n\nAllele frequencies : \n\n"
           << "(" << replicates << " bootstrap replicates)\n";
        if (em_runs) {
            engine_log() << "\t\tAnalyzing all loci...\n";
            calc_all_sites(os, sample_genotypes, run, c.starts, replicates, c.max_iterations,
                           c.epsilon);
            log_done();
        } else {
            os << kNoEmRun;
        }
    }
    return 1;
}
