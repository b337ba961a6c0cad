// EM haplotype frequencies of subsets of loci with bootstrap standard
// deviations, their report blocks, and the plain multi-start EM of the sample.
#include <ostream>

#include "population/plain_em.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

// The convergence threshold of every bootstrap estimation, and the frequency
// above which an estimated haplotype collects bootstrap sums.
constexpr double kBootstrapEpsilon = 1e-7;
// calc_ML_hapl_freq counts two maxima as one when they lie this close.
constexpr double kMaximaTolerance = 0.001;

} // namespace

void Population::calc_sd_hapl_freq(TPhenDB& phenotypes, TPopHaploDB& estimates, settings& run,
                                   int const& /*starts*/, int const& replicates,
                                   int const& max_iterations, double const& epsilon) {
    TPopHaploDB work(estimates);
    const int individuals = phenotypes.nb_individuals();
    for (int r = 0; r < replicates; ++r) {
        TPhenDB replicate(individuals, estimates);
        work.flush_haplotypes();
        replicate.convert_freq_to_real();
        int nb_maxima = 0;
        double no_inbreeding = 0.0;
        (void)calc_ML_hapl_freq_hill95_LD(replicate, work, run, nb_maxima, 0, no_inbreeding,
                                          nullptr, nullptr, 0, run.NumInitCondBootstrapEM,
                                          max_iterations, epsilon);
        estimates.sums_hapl_frequencies(work, kBootstrapEpsilon);
    }
    estimates.calc_sd(replicates);
    if (replicates < 2) {
        // No deviation is computed; the field that held the running sum of
        // squares must not be read as one.
        for (TPopHaplotype* h : estimates) {
            h->set_sd(0.0);
        }
    }
    delete_haplotypes(work);
}

void Population::calc_subset_hapl_freq(std::ostream& os, int const* loci, TPhenDB const& phenotypes,
                                       settings& run, int const& starts, int const& replicates,
                                       int const& max_iterations, double const& epsilon) {
    TPhenDB subset;
    subset.create_temp_PhenDB(loci, phenotypes);
    TPopHaploDB estimates;
    int nb_maxima = 0;
    double no_inbreeding = 0.0;
    const double ln_l =
        calc_ML_hapl_freq_hill95_LD(subset, estimates, run, nb_maxima, 0, no_inbreeding, nullptr,
                                    nullptr, 0, starts, max_iterations, epsilon);
    // The replicates are drawn from the estimate: without one there is
    // nothing to draw from, and nothing to print.
    const bool estimated = ln_likelihood_found(ln_l);
    if (estimated) {
        calc_sd_hapl_freq(subset, estimates, run, starts, replicates, max_iterations,
                          kBootstrapEpsilon);
    }

    os << "Allele frequencies for ";
    if (loci[0] == 1) {
        os << "the locus " << loci[1] + 1 << "\n--------------------------------\n";
    } else {
        os << "the pair of loci( ";
        for (int k = 1; k <= loci[0]; ++k) {
            os << (k > 1 ? " , " : "") << loci[k] + 1;
        }
        os << " )\n"
           << "---------------------------------------\n";
    }
    os << "\nNo. of gene copies in sample                : "
       << static_cast<int>(individual_gene_copies()) << "\n";
    os << "No. of random initial conditions for EM     : " << starts << "\n";
    if (replicates > 0 && estimated) {
        os << "No. of bootstrap replicates                 : " << replicates << "\n";
    } else {
        os << "No bootstrap confidence interval estimation"
           << "\n";
    }
    os << "No. of different maximum likelihoods found  : " << nb_maxima << "\n";
    // Scientific for the threshold, fixed for the log-likelihood: each replaces
    // the notation in force (both at once would print hexadecimal numbers).
    os.setf(std::ios::scientific, std::ios::floatfield);
    os << "Epsilon value for stopping iterations       : " << run.EpsilonValue << "\n";
    os.setf(std::ios::fixed, std::ios::floatfield);
    os << "Logarithm of the sample maximum-likelihood  : ";
    if (estimated) {
        os << ln_l << "\n";
        // Fewer than two replicates give no standard deviation.
        estimates.print(os, 1, run.FrequencyThreshold, replicates > 1);
    } else {
        os << "not computed\n"
           << "No estimate of the haplotype frequencies was found\n";
    }
    os << "\n\n";

    subset.destroy();
    delete_haplotypes(estimates);
}

void Population::calc_all_pairs(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                                int const& starts, int const& replicates, int const& max_iterations,
                                double const& epsilon) {
    const int nb_loci = phenotypes.num_loci();
    for (int i = 0; i < nb_loci; ++i) {
        for (int j = 0; j < i; ++j) {
            const int pair[3] = {2, j, i};
            calc_subset_hapl_freq(os, pair, phenotypes, run, starts, replicates, max_iterations,
                                  epsilon);
        }
    }
}

void Population::calc_all_sites(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                                int const& starts, int const& replicates, int const& max_iterations,
                                double const& epsilon) {
    const int nb_loci = phenotypes.num_loci();
    for (int i = 0; i < nb_loci; ++i) {
        const int locus[2] = {1, i};
        calc_subset_hapl_freq(os, locus, phenotypes, run, starts, replicates, max_iterations,
                              epsilon);
    }
}

double Population::calc_ML_hapl_freq(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                     int& nb_maxima, int const& compact, int const& starts,
                                     int const& max_iterations, double const& /*epsilon*/) {
    PlainEmPlan plan;
    plan.starts = starts;
    plan.max_iterations = max_iterations;
    plan.epsilon = run.EpsilonValue;
    plan.maxima_tolerance = kMaximaTolerance;
    plan.work_by_loci = true;
    plan.give_up_after_200 = true;
    return plain_em_estimate(phenotypes, haplotypes, run, sample_alleles, recessive, compact,
                             sample_profile.MissingData, plan, nb_maxima);
}

void Population::get_profile_lHood(TPopHaplotype const& /*haplotype*/, int const& /*locus*/,
                                   TPhenDB const& /*phenotypes*/, TPopHaploDB& /*haplotypes*/,
                                   MY_TArrayAsVector<double> /*values*/) {}
