// Likelihood-ratio tests of linkage disequilibrium between two loci of
// unphased genotypes that allow inbreeding, with their report over all pairs,
// and the pairwise permutation test on which the selection of loci in
// disequilibrium rests. No analysis of a run calls them.
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "foundation/specfunc.h"
#include "foundation/trimat.h"
#include "population/ld_permutations.h"
#include "population/monte_carlo_batches.h"
#include "population/plain_em.h"
#include "population/popbase.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kFastPlace = "Population::calc_link_dis_prob_fast()";
constexpr const char* kPairwisePlace = "Population::calc_pairwise_LD()";
// The parameters of the all-pairs report, when this file lies in the
// working directory.
constexpr const char* kParameterFile = "HapFreqPar.txt";
constexpr int kHeaderDashes = 53;

// The two fits of one list of two-locus phenotypes and their statistic.
struct PairFits {
    double ln_l_ld = 0.0;
    double f_ld = 0.0;
    double ln_l_le = 0.0;
    double f_le = 0.0;
    double statistic() const { return -2.0 * (ln_l_ld - ln_l_le); }
};

// What the all-pairs report runs the test with.
struct FastTestParameters {
    int inbreeding = 0;
    double carry_f = 0.0;
    int starts = 0;
    int compaction = 0;
    int max_iterations = 0;
    double epsilon = 0.0;
    long permutations = 0;
};

// The leading number of a line (the rest is ignored); false when the line
// does not begin with one.
template <class T> bool leading_value(const std::string& line, T& value) {
    const char* begin = line.c_str();
    char* end = nullptr;
    if constexpr (std::is_floating_point_v<T>) {
        const double v = std::strtod(begin, &end);
        if (end == begin) {
            return false;
        }
        value = v;
    } else {
        const long v = std::strtol(begin, &end, 10);
        if (end == begin) {
            return false;
        }
        value = static_cast<T>(v);
    }
    return true;
}

// Replaces the parameters by those of kParameterFile when it can be opened:
// one value per line in the order inbreeding, carry, starts, compaction,
// iterations, an ignored int, epsilon, permutations; a missing or unreadable
// value keeps the one in force. The log says that the file is used and gives
// the values it leaves.
void read_parameter_file(FastTestParameters& parameters) {
    std::ifstream in = input_stream(kParameterFile);
    if (!in) {
        return;
    }
    FastTestParameters p = parameters;
    std::string line;
    int ignored = 0;
    auto next = [&](auto& value) {
        if (std::getline(in, line)) {
            (void)leading_value(line, value);
        }
    };
    next(p.inbreeding);
    next(p.carry_f);
    next(p.starts);
    next(p.compaction);
    next(p.max_iterations);
    next(ignored);
    next(p.epsilon);
    next(p.permutations);
    // A file that could not be read leaves every parameter as it was.
    if (report_read_error(in, "read_parameter_file()", my_string(kParameterFile))) {
        return;
    }
    parameters = p;
    engine_log() << "\tLinkage disequilibrium test with inbreeding: parameters read from "
                 << kParameterFile << " in the working directory: inbreeding=" << p.inbreeding
                 << ", carried coefficient=" << p.carry_f << ", initial conditions=" << p.starts
                 << ", compaction=" << p.compaction << ", iterations=" << p.max_iterations
                 << ", epsilon=" << p.epsilon << ", permutations=" << p.permutations << std::endl;
}

// One tab-separated batch line of a fit pair.
void write_batch_line(std::ostream& out, const settings& run, const my_string& sample,
                      int inbreeding, const PairFits& fits, int dof) {
    const double s = fits.statistic();
    out << '"' << run.get_project_file() << "\"\t\"" << sample << "\"\t" << inbreeding << '\t'
        << fits.ln_l_ld << '\t' << fits.f_ld << '\t' << fits.ln_l_le << '\t' << fits.f_le << '\t'
        << s << '\t' << dof << '\t'
        << Prob_of_chi_sq(static_cast<float>(dof), static_cast<float>(std::fabs(s))) << '\n';
}

// The batch stream of the test with inbreeding, or null when it is off.
std::ostream* inbreeding_batch_stream() {
    return _LINKAGE_DISEQUILIBRIUM_ != 0 ? ofs_link_dis_pro_inbreeding : nullptr;
}

// The opening of both tests of one pair: a selector of other than two loci
// (ERROR 118) or an empty list (ERROR 152) gives CANNOT_BE_COMPUTED, which
// must not read as a P-value, and a pair with a monomorphic locus 1.0; the
// slots of P and its s.d. then hold the result and 0. The out-values start
// cleared. True to go on; otherwise `result` is the test's result.
bool pair_to_test(const Population& sample, const char* place, const int* pair,
                  const TPhenDB& phenotypes, settings& run, long& done, double& statistic,
                  double& ln_l_ld, double& ln_l_le, double& result) {
    if (pair_accepted(place, pair, phenotypes, CANNOT_BE_COMPUTED, done, statistic, ln_l_ld,
                      ln_l_le, result)) {
        if (sample.polymSite(pair[1]) != 0 && sample.polymSite(pair[2]) != 0) {
            return true;
        }
        result = 1.0;
    }
    run.ld_pvalue_slot = result;
    run.PrecisionOnPValueLD = 0.0;
    return false;
}

} // namespace

double Population::calc_link_dis_prob_fast(int* pair, TPhenDB const& phenotypes, settings& run,
                                           long& done, double& statistic, int const& inbreeding,
                                           double const& carry_f, int const& compaction,
                                           int const& starts, long const& permutations,
                                           int const& max_iterations, double const& epsilon) {
    double ln_l_ld = 0.0;
    double ln_l_le = 0.0;
    double result = 0.0;
    if (!pair_to_test(*this, kFastPlace, pair, phenotypes, run, done, statistic, ln_l_ld, ln_l_le,
                      result)) {
        return result;
    }
    const MonteCarloBatches plan = permutation_batches_at_least_one(permutations);
    std::vector<double> estimates;
    if (!batch_estimates_ready(kFastPlace, run, plan, estimates)) {
        return CANNOT_BE_COMPUTED;
    }

    // The EM fit and the linkage-equilibrium fit of a list, each on its own
    // copy of the list and its own haplotypes.
    auto fit = [&](const TPhenDB& list, int with_inbreeding) {
        PairFits fits;
        int nb_maxima = 0;
        {
            TPhenDB work(list);
            TPopHaploDB haplotypes;
            double f = 0.0;
            fits.ln_l_ld = calc_ML_hapl_freq_hill95_LD(work, haplotypes, run, nb_maxima,
                                                       with_inbreeding, f, nullptr, nullptr,
                                                       compaction, starts, max_iterations, epsilon);
            fits.f_ld = f;
        }
        TPhenDB work(list);
        TPopHaploDB haplotypes;
        double f = carry_f != 0.0 ? fits.f_ld : 0.0;
        fits.ln_l_le = calc_ML_hapl_freq_HWD_LE(work, haplotypes, run, nb_maxima, with_inbreeding,
                                                f, compaction, 1, max_iterations, epsilon);
        fits.f_le = work.inbreeding_coeff();
        return fits;
    };

    update_allele_freq();
    TPhenDB pair_list;
    pair_list.create_temp_PhenDB(pair, phenotypes);
    ld_dof = pair_list.get_num_of_deg_freed();
    const PairFits observed = fit(pair_list, inbreeding);
    const double s_observed = observed.statistic();
    statistic = std::fabs(inbreeding != 0 ? fit(pair_list, 0).statistic() : s_observed);
    std::ostream* batch = inbreeding_batch_stream();
    if (batch != nullptr) {
        write_batch_line(*batch, run, sample_name, inbreeding, observed, ld_dof);
    }

    // Each permutation starts again from the observed individuals, one entry
    // each, the gene copies of the first locus shuffled among them.
    ExtremeCounter counter(plan, estimates, s_observed);
    long cell = 1;
    for (long b = 0; b < plan.count; ++b) {
        for (long k = 1; k <= plan.size; ++k) {
            if (run.is_stop() != 0) {
                done = counter.done();
                return STOPPED_ESTIMATION;
            }
            pair_list.create_temp_PhenDB(pair, phenotypes);
            pair_list.explode_base();
            pair_list.permute_alleles(pair, cell);
            const PairFits permuted = fit(pair_list, inbreeding);
            counter.add(permuted.statistic(), false);
            if (batch != nullptr) {
                *batch << k << '\t';
                write_batch_line(*batch, run, sample_name, inbreeding, permuted,
                                 pair_list.get_num_of_deg_freed());
            }
        }
    }
    done = counter.done();
    const double p = counter.p_value();
    run.ld_pvalue_slot = p;
    run.PrecisionOnPValueLD = counter.standard_deviation();
    if (batch != nullptr) {
        *batch << p << '\t' << permutations << '\n';
    }
    return p;
}

void Population::calc_all_link_dis_fast(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                                        int const& starts, long const& permutations,
                                        int const& max_iterations, double const& epsilon) {
    if (run.MakeExactTestLD == 0) {
        return;
    }
    FastTestParameters p;
    p.starts = starts;
    p.max_iterations = max_iterations;
    p.epsilon = epsilon;
    p.permutations = permutations;
    read_parameter_file(p);

    const bool recessive_data = run.RecessiveAllelesEM != 0;
    os << "Test of linkage disequilibrium for all pairs of loci:\n"
       << std::string(kHeaderDashes, '-') << "\n"
       << (recessive_data ? "Resampling test using the EM algorithm (recessive data)"
                          : "Permutation test using the EM algorithm")
       << "\n";
    const int nb_loci = phenotypes.num_loci();
    if (nb_loci == 1) {
        os << "\nThe permutation test is not possible with only 1 locus\n";
    }
    // The standard deviation of each pair passes through the user's setting
    // of the precision, which is given back at the end.
    const double precision = run.PrecisionOnPValueLD;
    TriMat p_values(nb_loci);
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.precision(5);
    for (int i = 0; i < nb_loci; ++i) {
        for (int j = 0; j < i; ++j) {
            if (recessive_data) {
                os << "\nThe linkage disequilibrium test with inbreeding is not possible with "
                      "recessive data\n";
                continue;
            }
            int pair[3] = {2, j, i};
            long done = 0;
            double statistic = 0.0;
            const double pv = calc_link_dis_prob_fast(
                pair, phenotypes, run, done, statistic, p.inbreeding, p.carry_f, p.compaction,
                p.starts, p.permutations, p.max_iterations, p.epsilon);
            p_values(i, j) = pv;
            os << "Pair(" << j << ", " << i << ") : Exact P= " << std::setw(8) << pv << "  +-  "
               << std::setw(8) << run.PrecisionOnPValueLD << " (" << done
               << " permutations done)   ";
            os << "  Chi-square test value=" << std::setw(8) << statistic
               << " (P = " << std::setw(8)
               << Prob_of_chi_sq(static_cast<float>(ld_dof), static_cast<float>(statistic)) << ",  "
               << ld_dof << " d.f."
               << ")\n";
            run.PrecisionOnPValueLD = precision;
        }
    }
}

double Population::calc_pairwise_LD(int* pair, TPhenDB const& phenotypes, settings& run, long& done,
                                    double& /*unused*/, double& ln_l_ld, double& ln_l_le,
                                    int const& starts, long const& permutations,
                                    int const& max_iterations, double const& epsilon) {
    double statistic = 0.0;
    double result = 0.0;
    if (!pair_to_test(*this, kPairwisePlace, pair, phenotypes, run, done, statistic, ln_l_ld,
                      ln_l_le, result)) {
        return result;
    }
    // The EM fit without inbreeding on a copy of the list.
    auto ln_l_em = [&](const TPhenDB& list) {
        TPhenDB work(list);
        TPopHaploDB haplotypes;
        int nb_maxima = 0;
        double no_inbreeding = 0.0;
        return calc_ML_hapl_freq_hill95_LD(work, haplotypes, run, nb_maxima, 0, no_inbreeding,
                                           nullptr, nullptr, 0, starts, max_iterations, epsilon);
    };

    update_allele_freq();
    TPhenDB pair_list;
    pair_list.create_temp_PhenDB(pair, phenotypes);
    ln_l_ld = ln_l_em(pair_list);
    ln_l_le = pair_list.link_equil_ln_likelihood();
    const double observed = -2.0 * (ln_l_ld - ln_l_le);
    if (run.is_stop() != 0) {
        return STOPPED_ESTIMATION;
    }

    // The gene copies of the first locus are shuffled among the entries of
    // the list as they stand (an entry of several individuals is one).
    const long total =
        at_least_one(permutations, "Pairwise linkage disequilibrium test", "permutations");
    long extreme = 0;
    long cell = 1;
    for (long r = 0; r < total; ++r) {
        pair_list.permute_alleles(pair, cell);
        const double s = -2.0 * (ln_l_em(pair_list) - pair_list.link_equil_ln_likelihood());
        if (s < observed || std::fabs(s - observed) < LD_TIE_TOLERANCE) {
            ++extreme;
        }
    }
    done = total;
    const double p = static_cast<double>(extreme) / static_cast<double>(total);
    run.ld_pvalue_slot = p;
    run.PrecisionOnPValueLD = 0.0;
    return p;
}

void Population::calc_all_pairwise_LDs(TPhenDB const& phenotypes, settings& run, int* selected,
                                       double const& level, double const& share, int const& starts,
                                       long const& permutations, int const& max_iterations,
                                       double const& epsilon) {
    assert(selected != nullptr && "the caller owns the flags of the loci");
    const int nb_loci = phenotypes.num_loci();
    std::vector<int> linked(static_cast<std::size_t>(nb_loci), 0);
    bool stopped = false;
    for (int i = 0; i < nb_loci && !stopped; ++i) {
        for (int j = 0; j < i && !stopped; ++j) {
            if (polymSite(i) == 0 || polymSite(j) == 0) {
                continue;
            }
            int pair[3] = {2, j, i};
            long done = 0;
            double statistic = 0.0;
            double ln_l_ld = 0.0;
            double ln_l_le = 0.0;
            const double p =
                run.RecessiveAllelesEM != 0
                    ? calc_link_dis_recess(pair, phenotypes, run, done, statistic, ln_l_ld, ln_l_le,
                                           starts, permutations, max_iterations, epsilon)
                    : calc_pairwise_LD(pair, phenotypes, run, done, statistic, ln_l_ld, ln_l_le,
                                       starts, permutations, max_iterations, epsilon);
            stopped = p == STOPPED_ESTIMATION;
            // A test that could not be done links nothing.
            if (p >= 0.0 && p < level) {
                ++linked[static_cast<std::size_t>(i)];
                ++linked[static_cast<std::size_t>(j)];
            }
        }
    }
    for (int l = 0; l < nb_loci; ++l) {
        const double part =
            static_cast<double>(linked[static_cast<std::size_t>(l)]) / static_cast<double>(nb_loci);
        selected[l] = part > share ? 1 : 0;
    }
}
