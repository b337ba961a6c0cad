// Linkage disequilibrium between pairs of loci of genotypic data of unknown
// phase: the likelihood-ratio statistic between the two-locus haplotype
// frequencies estimated by EM and linkage equilibrium, with its null
// distribution by permutation of one locus's gene copies (codominant data) or
// by resampling from single-locus estimates (recessive data), and the report
// over all pairs.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "foundation/specfunc.h"
#include "foundation/trimat.h"
#include "population/ld_permutations.h"
#include "population/monte_carlo_batches.h"
#include "population/plain_em.h"
#include "population/popbase.h"
#include "population/two_locus_sample.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kPermutationPlace = "Population::calc_link_dis_prob()";
constexpr const char* kResamplingPlace = "Population::calc_link_dis_recess()";
constexpr const char* kDriverPlace = "Population::calc_all_link_dis()";
// The place of the driver's allocation failures, spelt "des" and without
// its closing parenthesis, as the log names it.
constexpr const char* kDriverMemoryPlace = "Population::calc_all_link_des(";

// A log-likelihood of this magnitude or more stands for an impossible
// configuration.
constexpr double kImpossibleMagnitude = 3.4028234663852886e38;
// The table of significant pairs prints "+" and "-" in this mode of
// PrintFlagHistogramLD, and leaves its cells empty in the other.
constexpr int kPlusMinusTable = 2;
constexpr int kEmptyCellTable = 3;

long replicates_to_do(long requested) {
    return at_least_one(requested, "Linkage disequilibrium test", "replicates");
}

// The batch plan of the replicates and room for its estimates (see
// batch_estimates_ready).
bool batches_ready(const char* place, settings& run, long replicates, MonteCarloBatches& plan,
                   std::vector<double>& estimates) {
    plan = monte_carlo_batches(replicates_to_do(replicates));
    return batch_estimates_ready(place, run, plan, estimates);
}

// A pair whose observed log-likelihoods were not both found: there is no
// statistic to test, and the slots of P and its s.d. say so.
double untestable_pair(settings& run, double& statistic) {
    statistic = 0.0;
    run.ld_pvalue_slot = CANNOT_BE_COMPUTED;
    run.PrecisionOnPValueLD = 0.0;
    return CANNOT_BE_COMPUTED;
}

// Whether a test leaves the pair untested for its monomorphic loci: the
// permutation test a pair with one (permuting its gene copies changes
// nothing), the resampling test a pair of two.
bool pair_untested(const Population& sample, const int* pair, bool resampling) {
    const bool first = sample.polymSite(pair[1]) == 0;
    const bool second = sample.polymSite(pair[2]) == 0;
    return resampling ? first && second : first || second;
}

// What a locus without two different alleles (the missing-data allele left
// aside) holds: no allele but the missing-data one, one allele beside gene
// copies of missing data (which the likelihoods count as an allele of its
// own, yet the test leaves the locus out), or one allele alone.
enum class Unvaried { no_data, beside_missing_data, monomorphic };

Unvaried unvaried_locus(const TPhenDB& phenotypes, int locus, const my_string& missing) {
    const TPhenDB::LocusCopies copies = phenotypes.copies_at(locus, missing);
    return !copies.typed   ? Unvaried::no_data
           : copies.missed ? Unvaried::beside_missing_data
                           : Unvaried::monomorphic;
}

// What the locus or loci (`plural`) of that kind hold or are.
std::string unvaried_text(Unvaried kind, bool plural) {
    switch (kind) {
    case Unvaried::no_data:
        return plural ? "hold no data" : "holds no data";
    case Unvaried::beside_missing_data:
        return plural ? "hold only one allele besides missing data"
                      : "holds only one allele besides missing data";
    case Unvaried::monomorphic:
        break;
    }
    return plural ? "are monomorphic" : "is monomorphic";
}

// Why a pair is not tested: "locus 2 is monomorphic", "loci 0 and 2 are
// monomorphic", "locus 2 holds only one allele besides missing data", "locus
// 0 is monomorphic and locus 2 holds no data" and the like.
std::string untested_reason(const Population& sample, const TPhenDB& phenotypes, const int* pair) {
    const bool first = sample.polymSite(pair[1]) == 0;
    const bool second = sample.polymSite(pair[2]) == 0;
    const my_string missing(sample.sample_profile.MissingData);
    const auto kind = [&](int locus) { return unvaried_locus(phenotypes, locus, missing); };
    if (first && second) {
        const Unvaried a = kind(pair[1]);
        const Unvaried b = kind(pair[2]);
        if (a == b) {
            return "loci " + std::to_string(pair[1]) + " and " + std::to_string(pair[2]) + " " +
                   unvaried_text(a, true);
        }
        return "locus " + std::to_string(pair[1]) + " " + unvaried_text(a, false) + " and locus " +
               std::to_string(pair[2]) + " " + unvaried_text(b, false);
    }
    const int locus = first ? pair[1] : pair[2];
    return "locus " + std::to_string(locus) + " " + unvaried_text(kind(locus), false);
}

bool both_found(double ln_l_ld, double ln_l_le) {
    return ln_likelihood_found(ln_l_ld) && ln_likelihood_found(ln_l_le);
}

// A log-likelihood in a field of 10, or "not computed".
void write_ln_likelihood(std::ostream& os, double value, bool computed) {
    if (computed) {
        os << std::setw(10) << value;
    } else {
        os << "not computed";
    }
}

} // namespace

double Population::calc_link_dis_prob(int* pair, TPhenDB const& phenotypes, settings& run,
                                      long& done, double& statistic, double& ln_l_ld,
                                      double& ln_l_le, int const& /*starts*/,
                                      long const& replicates, int const& max_iterations,
                                      double const& epsilon) {
    double refused = 0.0;
    if (!pair_accepted(kPermutationPlace, pair, phenotypes, 0.0, done, statistic, ln_l_ld, ln_l_le,
                       refused)) {
        return refused;
    }
    if (pair_untested(*this, pair, false)) {
        run.ld_pvalue_slot = 1.0;
        run.PrecisionOnPValueLD = 0.0;
        return 1.0;
    }
    MonteCarloBatches plan;
    std::vector<double> estimates;
    if (!batches_ready(kPermutationPlace, run, replicates, plan, estimates)) {
        return CANNOT_BE_COMPUTED;
    }

    update_allele_freq();
    TPhenDB pair_list;
    pair_list.create_temp_PhenDB(pair, phenotypes);
    TwoLocusSample sample;
    sample.assign(pair_list);
    ln_l_ld = sample.ln_likelihood_em(run, run.InitialCondEMLD, max_iterations, epsilon);
    ln_l_le = sample.ln_likelihood_equilibrium();
    ld_dof = pair_list.get_num_of_deg_freed();
    if (!both_found(ln_l_ld, ln_l_le)) {
        return untestable_pair(run, statistic);
    }
    const double observed = -2.0 * (ln_l_ld - ln_l_le);
    statistic = std::fabs(observed);

    // Every replicate starts from the observed individuals, one entry each.
    pair_list.explode_base();
    sample.assign(pair_list);
    pair_list.destroy();

    ExtremeCounter counter(plan, estimates, observed);
    for (long r = 0; r < plan.total(); ++r) {
        if (run.is_stop() != 0) {
            done = 0;
            return STOPPED_ESTIMATION;
        }
        sample.permute_first_locus();
        const double ld =
            sample.ln_likelihood_em(run, run.InitialCondEMLD, max_iterations, epsilon);
        const double le = sample.ln_likelihood_equilibrium();
        counter.add(-2.0 * (ld - le), false);
    }
    done = counter.done();
    const double p = counter.p_value();
    run.ld_pvalue_slot = p;
    run.PrecisionOnPValueLD = counter.standard_deviation();
    return p;
}

double Population::calc_link_dis_recess(int* pair, TPhenDB const& phenotypes, settings& run,
                                        long& done, double& statistic, double& ln_l_ld,
                                        double& ln_l_le, int const& /*starts*/,
                                        long const& replicates, int const& max_iterations,
                                        double const& epsilon) {
    double refused = 0.0;
    if (!pair_accepted(kResamplingPlace, pair, phenotypes, 0.0, done, statistic, ln_l_ld, ln_l_le,
                       refused)) {
        return refused;
    }
    if (pair_untested(*this, pair, true)) {
        run.PrecisionOnPValueLD = 0.0;
        return 1.0;
    }
    MonteCarloBatches plan;
    std::vector<double> estimates;
    if (!batches_ready(kResamplingPlace, run, replicates, plan, estimates)) {
        return CANNOT_BE_COMPUTED;
    }

    // The estimator as the tests call it: no inbreeding, reference or
    // compaction, InitialCondEMLD starts.
    const auto estimate = [&](TPhenDB& list, TPopHaploDB& into) {
        int nb_maxima = 0;
        double no_inbreeding = 0.0;
        return calc_ML_hapl_freq_hill95_LD(list, into, run, nb_maxima, 0, no_inbreeding, nullptr,
                                           nullptr, 0, run.InitialCondEMLD, max_iterations,
                                           epsilon);
    };

    update_allele_freq();
    TPhenDB pair_list;
    pair_list.create_temp_PhenDB(pair, phenotypes);
    TPopHaploDB work;
    ln_l_ld = estimate(pair_list, work);
    ln_l_le = pair_list.link_equil_ln_likelihood();
    const double observed = -2.0 * (ln_l_ld - ln_l_le);
    statistic = std::fabs(observed);
    ld_dof = pair_list.get_num_of_deg_freed();
    const int individuals = pair_list.nb_individuals();
    pair_list.destroy();
    delete_haplotypes(work);
    if (!both_found(ln_l_ld, ln_l_le)) {
        return untestable_pair(run, statistic);
    }

    // The single-locus estimates the replicates are drawn from.
    TPopHaploDB first_locus;
    TPopHaploDB second_locus;
    {
        const int first[2] = {1, pair[1]};
        const int second[2] = {1, pair[2]};
        TPhenDB one_locus;
        one_locus.create_temp_PhenDB(first, phenotypes);
        (void)estimate(one_locus, first_locus);
        one_locus.create_temp_PhenDB(second, phenotypes);
        (void)estimate(one_locus, second_locus);
    }

    ExtremeCounter counter(plan, estimates, observed);
    long cell = 1;
    for (long r = 0; r < plan.total(); ++r) {
        if (run.is_stop() != 0) {
            done = 0;
            return STOPPED_ESTIMATION;
        }
        pair_list.resample(individuals, first_locus, second_locus, cell, sample_alleles);
        pair_list.convert_freq_to_real();
        const double ld = estimate(pair_list, work);
        const double le = pair_list.link_equil_ln_likelihood();
        const bool impossible =
            std::fabs(ld) >= kImpossibleMagnitude || std::fabs(le) >= kImpossibleMagnitude;
        counter.add(-2.0 * (ld - le), impossible);
        pair_list.destroy();
        delete_haplotypes(work);
    }
    delete_haplotypes(first_locus);
    delete_haplotypes(second_locus);
    done = counter.done();
    const double p = counter.p_value();
    run.ld_pvalue_slot = p;
    run.PrecisionOnPValueLD = counter.standard_deviation();
    return p;
}

void Population::calc_all_link_dis(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                                   int const& starts, long const& replicates,
                                   int const& max_iterations, double const& epsilon) {
    if (phenotypes.IsEmpty() != 0) {
        E.report(ERROR, kDriverPlace, MessageCode::PHENOTYPE_DATA_BASE_IS_EMPTY);
        return;
    }
    const long asked = replicates_to_do(replicates);
    const int nb_loci = phenotypes[0]->pheno_length();
    // The user's settings: the standard deviation of each pair passes
    // through the slot of the precision, and the table's mode is switched
    // for its printing only.
    const double precision = run.PrecisionOnPValueLD;
    const int histogram_flag = run.PrintFlagHistogramLD;

    TriMat p_values(nb_loci);
    std::vector<int> linked;
    std::vector<int> labels;
    try {
        linked.assign(static_cast<std::size_t>(nb_loci) + 1, 0);
        labels.assign(static_cast<std::size_t>(nb_loci) + 1, 0);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kDriverMemoryPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }
    for (int i = 0; i <= nb_loci; ++i) {
        labels[static_cast<std::size_t>(i)] = i;
    }

    os << "\n\n"
       << "Test of linkage disequilibrium for all pairs of loci:\n"
       << std::string(53, '-') << "\n\n"
       << "\n"
       << (run.RecessiveAllelesEM != 0 ? "Resampling test using the EM algorithm (recessive data)"
                                       : "Permutation test using the EM algorithm")
       << "\nNumber of permutations               : " << asked
       << "\nNumber of initial conditions for EM  : " << run.InitialCondEMLD << "\n\n";
    if (nb_loci == 1) {
        os << "\nThe permutation test is not possible with only 1 locus"
           << "\n";
    }
    // Said once, before any pair.
    if (nb_loci > 1 &&
        !em_counts_usable(kDriverPlace, "InitialCondEMLD", run.InitialCondEMLD, max_iterations,
                          "the EM of the likelihood-ratio test has no start or no iteration; the "
                          "test of linkage disequilibrium is not computed")) {
        os << "\nThe test is not computed: the EM has no start (InitialCondEMLD) or no "
              "iteration (MaximumNumOfIterationsEM)\n";
        return;
    }

    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.precision(5);
    for (int b = 0; b < nb_loci; ++b) {
        for (int a = 0; a < b; ++a) {
            int pair[3] = {2, a, b};
            long done = 0;
            double statistic = 0.0;
            double ln_l_ld = 0.0;
            double ln_l_le = 0.0;
            run.ld_pvalue_slot = 1.0;
            // A pair that its test leaves untested for its monomorphic loci
            // has no likelihoods, statistic or degrees of freedom of its
            // own; its P of 1 only keeps it out of the linked pairs.
            const bool untested = pair_untested(*this, pair, run.RecessiveAllelesEM != 0);
            const double result =
                run.RecessiveAllelesEM != 0
                    ? calc_link_dis_recess(pair, phenotypes, run, done, statistic, ln_l_ld, ln_l_le,
                                           starts, asked, max_iterations, epsilon)
                    : calc_link_dis_prob(pair, phenotypes, run, done, statistic, ln_l_ld, ln_l_le,
                                         starts, asked, max_iterations, epsilon);
            // Not done: no room for the batches, or no log-likelihood found;
            // then neither the likelihoods nor a statistic or P is printed.
            const bool not_done = result == CANNOT_BE_COMPUTED;
            const bool no_likelihood = not_done && !both_found(ln_l_ld, ln_l_le);
            const double p = not_done ? 1.0 : run.ld_pvalue_slot;
            const double sd = run.PrecisionOnPValueLD;
            run.PrecisionOnPValueLD = precision;
            p_values(b, a) = p;

            if (run.MakeExactTestLD != 0) {
                os << "Pair(" << a << ", " << b << ")\n" << std::string(10, ' ') << "LnLHood LD : ";
                write_ln_likelihood(os, ln_l_ld, !not_done && !untested);
                os << std::string(10, ' ') << "LnLHood LE : ";
                write_ln_likelihood(os, ln_l_le, !not_done && !untested);
                os << "\n" << std::string(10, ' ') << "Exact P= ";
                if (untested) {
                    os << "not tested (" << done << " permutations done)   ";
                } else if (no_likelihood) {
                    os << "not computed (no EM estimate)   ";
                } else if (not_done) {
                    os << "test not done (not enough memory)   ";
                } else {
                    os << std::setw(8) << p << "  +-  " << std::setw(8) << sd << " (" << done
                       << " permutations done)   ";
                }
            }
            os << "  Chi-square test value=";
            if (untested) {
                os << " not computed: " << untested_reason(*this, phenotypes, pair)
                   << " in this sample, the pair is not tested\n";
            } else if (not_done) {
                os << " not computed\n";
            } else {
                // No P at 0 d.f. (a monomorphic locus of a resampled pair).
                const float chi_p =
                    Prob_of_chi_sq(static_cast<float>(ld_dof), static_cast<float>(statistic));
                os << std::setw(8) << statistic;
                if (chi_p < 0.0f) {
                    os << " (P not computed,  ";
                } else {
                    os << " (P = " << std::setw(8) << chi_p << ",  ";
                }
                os << ld_dof << " d.f."
                   << ")\n";
            }
            if (!not_done && p < run.SignificanceLevelLD) {
                ++linked[static_cast<std::size_t>(a)];
                ++linked[static_cast<std::size_t>(b)];
            }
        }
    }

    const std::string dashes(69, '-');
    os << "\n"
       << "\nHistogram of the number of linked loci per locus\n"
       << "\n"
       << dashes << "\n"
       << "Locus: ";
    for (int i = 0; i < nb_loci; ++i) {
        os << column(i, 5);
    }
    os << "\n" << dashes << "\n" << std::string(7, ' ');
    for (int i = 0; i < nb_loci; ++i) {
        os << column(linked[static_cast<std::size_t>(i)], 5);
    }
    os << "\n" << dashes << "\n\n";

    if (histogram_flag != 0) {
        make_xl_file(run, nb_loci, linked.data());
    }
    if (run.ofs() != nullptr) {
        run.PrintFlagHistogramLD =
            histogram_flag == kEmptyCellTable ? kEmptyCellTable : kPlusMinusTable;
        (void)run.print_diseq_table(p_values, nb_loci, labels.data());
        run.PrintFlagHistogramLD = histogram_flag;
    }
}

void Population::make_xl_file(const settings& run, int nb_loci, const int* linked) {
    const char* file_name = run.get_ld_histogram_file().c_str();
    std::ofstream out;
    const AppendOpen opened = run.add_to_side_file(out, run.get_ld_histogram_file());
    if (opened != AppendOpen::OPENED) {
        E.report(ERROR, "Population::make_xl_file()", MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string(unappended_file_text(file_name, opened).c_str()));
        return;
    }
    out << "Histogram for population : " << sample_name << "\n\n";
    out << "Loci \t  Number of linked loci\t Polymorphic Locus"
        << "\n";
    for (int i = 0; i < nb_loci; ++i) {
        out << i << "\t" << linked[i] << "\t" << (polymSite(i) != 0 ? "1" : "0") << "\n";
    }
    out << "\n\n";
}
