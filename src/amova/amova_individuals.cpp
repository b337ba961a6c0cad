// The AMOVA designs with an individual level: the two gene copies of each
// individual are consecutive entries of the haplotype index vector, N is the
// number of individuals, and the within-individual sums give FIS.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <new>
#include <string>

#include "amova/amova.h"
#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr double kNoFis = -9.99999; // FIS of a population without variance

// FIS of a population of m individuals with within-population sum W (per
// gene copy) and within-individual sum S; `defined` tells whether the
// components had a non-zero sum.
double population_fis(double within_pop, double within_ind, double m, bool& defined) {
    // x is the component within individuals and y the one among them, solved from mean squares
    // with m individuals and m - 1 degrees of freedom. With W = 10, S = 4 and m = 5, x is 0.8, y
    // is 0.5 * (6 / 4 - 0.8) = 0.35 and FIS is 0.35 / 1.15, about 0.304.
    const double x = within_ind / m;
    // One individual leaves no degrees of freedom among individuals, so y is set to 0 instead of
    // dividing by m - 1; FIS is then 0 as long as x is not.
    const double y = m > 1.0 ? 0.5 * ((within_pop - within_ind) / (m - 1.0) - x) : 0.0;
    defined = y + x != 0.0;
    return defined ? y / (y + x) : kNoFis;
}

} // namespace

// One pass serves both the observed data and the permutations: with counts false it stores the
// observed FIS, with counts true it compares the present value with the stored one. It computes no
// sums itself but reads those held by the populations, so both sums must be up to date, and the
// pass with false must come first.
void Amova::population_fis_values(bool counts) {
    for (std::size_t i = 0; i < pops.size(); ++i) {
        const Population* p = pops[i];
        bool defined = false;
        // The copies are halved because population_fis expects individuals.
        const double value = population_fis(p->ssd_within_pop_per_copy, p->ssd_within_ind,
                                            p->amova_copies() * 0.5, defined);
        if (!counts) {
            // Stored by position in pops, while the printed table looks values up by sample_index,
            // so the two numberings have to agree.
            pop_FIS[i] = value;
        } else if (defined && pop_FIS[i] <= value) {
            // A tie counts, in line with the >= of the table heading. A permutation with undefined
            // FIS adds nothing here, yet it still weighs in the divisor later, since that is the
            // full number of permutations.
            pop_FIS_count[i] += 1.0;
        }
    }
}

// The two results are on different scales: the first is a raw sum over pairs within and between
// populations, which callers divide by the number of gene copies, while the second is already per
// copy. The total minus the second is then the sum among populations.
std::pair<double, double> Amova::pair_sums() const {
    double all_pairs = 0.0;
    double within = 0.0;
    for (std::size_t i = 0; i < pops.size(); ++i) {
        Population* p = pops[i];
        // This call must stay ahead of the next line, which reads the per-copy sum of the same
        // population.
        all_pairs += p->ComputeSSDWP(*dist_mat);
        within += p->ssd_within_pop_per_copy;
        // Starting at i + 1 takes two different populations together once: for three populations
        // the pairs are 0-1, 0-2 and 1-2.
        for (std::size_t j = i + 1; j < pops.size(); ++j) {
            all_pairs += p->ComputeSSDAP(pops[j], *dist_mat);
        }
    }
    return {all_pairs, within};
}

// Turns the counts into P values in place, for instance 37 hits in 1000 permutations into 0.037.
// It must run once, after the permutations that fill the counts, because a second call would
// divide again.
void Amova::conclude_population_fis() {
    for (double& count : pop_FIS_count) {
        count /= num_permutations;
    }
    if (print_output != 0) {
        print_fis_anchor();
        print_population_fis_tests(*run_settings->ofs());
    }
}

// Runs one permutation of gene copies among individuals and returns the resulting variance
// component, half the difference of the two mean squares. The shuffle has to be distributed to the
// populations before the sums are taken. With u = 30, w = 12 and degrees of freedom 9 and 10 it
// gives 18 / 18 - 12 / 20 = 0.4, the same as 0.5 * (2 - 1.2).
double Amova::permuted_among_individuals(int df_among, int df_within, bool per_pop) {
    PHAIWP();
    (void)distribute_HaplotypeIndexVector();
    const double w = compute_SSDWI(false);
    double u = 0.0;
    for (Population* p : pops) {
        u += p->SSDWP_div_freq(*dist_mat);
    }
    if (per_pop) {
        // Placed after both sums are recomputed, as the FIS of a population is built from its own
        // share of them.
        population_fis_values(true);
    }
    return (u - w) / (2.0 * df_among) - w / (2.0 * df_within);
}

// Gives the within-individual sum directly from the index vector, without the populations. A pair
// contributes its distance divided by its two copies, hence the factor 0.5: two individuals with
// distances 2 and 4 give 3. Callers divide by the number of individuals to get the variance
// component.
double Amova::within_individual_pairs() const {
    const auto copies = static_cast<std::size_t>(whole(num_gene_copies));
    double w = 0.0;
    // The test i + 1 < copies keeps the second index inside the vector and, unlike copies - 1,
    // cannot wrap around when copies is 0.
    for (std::size_t i = 0; i + 1 < copies; i += 2) {
        if (run_is_stopped_at(run_settings, static_cast<long>(i / 2) + 1)) {
            break; // the run ends: nothing reads the sum
        }
        w += (*dist_mat)(HaplotypeIndexVector[i], HaplotypeIndexVector[i + 1]);
    }
    return 0.5 * w;
}

void Amova::print_fis_anchor() const {
    if (samples->pooled_groups) {
        print_amova_anchor(2, *run_settings, "GR_AMOVA_FIS", "FIS per group");
    } else {
        print_amova_anchor(2, *run_settings, "POP_AMOVA_FIS", "FIS per pop");
    }
}

void Amova::print_population_fis_tests(std::ostream& out) const {
    int longest = 0;
    for (const Population* p : pops) {
        longest = std::max(longest, p->sample_name.length());
    }
    const int w = population_name_width(longest);
    // The 41 is the sum of the fixed header columns, 6 + 10 + 25; the name column adds w.
    const std::string rule(static_cast<std::size_t>(w + 41), '-');
    out << "\n"
        << std::string(55, '-') << "\nPopulation specific FIS indices (" << num_permutations
        << " permutations)\n"
        << rule << "\n";
    out << std::setiosflags(std::ios::right) << std::setw(6) << "Pop#" << std::setw(w) << "Name"
        << std::setw(10) << "FIS" << std::setw(25) << "P(Rand FIS>=Obs FIS)\n";
    out << rule << "\n";
    int number = 0;
    // Rows follow the group order and are numbered consecutively in it, whereas the FIS arrays are
    // indexed by sample_index. The printed number is therefore no index into those arrays.
    for (const std::vector<Population*>& group : group_pops) {
        for (const Population* p : group) {
            const auto i = static_cast<std::size_t>(p->sample_index);
            out << numbers << column(++number, 6) << std::setw(w) << as_text(p->sample_name)
                << std::setprecision(5) << column(pop_FIS[i], 10) << std::setprecision(6)
                << column(pop_FIS_count[i], 20) << "\n";
        }
    }
    out << rule << "\n\n";
}

// Design with one population and two levels, among and within individuals. The observed components
// are computed and printed first, then a single permutation test covers Va and FIS. Returns 0 for
// an ill-defined structure, an unfinished permutation run or failed histograms, and 1 at the
// normal end; store_and_plan may end it earlier with its own result.
int Amova::AMOVA_1G_1P_I() {
    static constexpr const char* kPlace = "Amova::AMOVA_1G_1P_I()";
    settings& s = *run_settings;
    // N: the individuals, whatever the set-up counted.
    const double n_individuals = num_gene_copies * 0.5;
    df[1] = whole(n_individuals);
    // For 20 gene copies the degrees of freedom are 10 within and 9 among individuals, 19 in
    // total. A single individual leaves 0 among individuals and is rejected below, before anything
    // is divided by it.
    df[0] = df[1] - 1;
    if (df[0] <= 0 || df[1] <= 0) {
        E.report(ERROR, kPlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE);
        return 0;
    }
    // Reciprocals for the permutation loop, with the 0.5 of the component formula folded in, so
    // that ssd_within_pops * c1 - ssd_within_indiv * c2 equals sigma2[0].
    const double c1 = 1.0 / (2.0 * df[0]);
    const double c2 = 1.0 / (2.0 * df[1]);
    (void)load_HaplotypeIndexVector();
    Population* const pop = pops.front();
    // A shuffle of gene copies within the population leaves its sum as it is.
    const double within_pop = pop->SSDWP_div_freq(*dist_mat);
    ssd_within_indiv = compute_SSDWI(true);
    ssd_within_pops = within_pop - ssd_within_indiv;
    ssd_total = ssd_within_pops + ssd_within_indiv;
    msd[0] = ssd_within_pops / df[0];
    msd[1] = ssd_within_indiv / df[1];
    sigma2[1] = msd[1];
    // The mean square among individuals contains the among component twice, once per gene copy,
    // hence the half.
    sigma2[0] = 0.5 * (msd[0] - msd[1]);
    sigma2_total = sigma2[0] + sigma2[1];
    if (sigma2_total == 0.0) {
        // Keeps the total passed to the table from being zero. FIS is taken from the components
        // themselves below, so this tiny value does not enter it.
        sigma2_total = 1e-18;
    }
    const double components = sigma2[0] + sigma2[1];
    // Mean squares of 3 and 2 give components 0.5 and 2, and FIS = 0.5 / 2.5 = 0.2.
    fis = std::fabs(components) > 0.0 ? sigma2[0] / components : 0.0;

    const bool per_pop = s.PopSpecificFIS != 0;
    if (per_pop) {
        population_fis_values(false);
    }
    const int total_df = whole(2.0 * n_individuals - 1.0);
    const PermutationPlan asked = plan_permutations(num_permutations);
    if (print_output != 0) {
        std::fstream& out = *s.ofs();
        print_amova_table(
            out,
            {{" Among\n individuals", 7, df[0], ssd_within_pops, sigma2[0], " Va", "\n"},
             {" Within\n individuals", 7, df[1], ssd_within_indiv, sigma2[1], " Vb", "\n"}},
            total_df, ssd_total, sigma2_total);
        out << " Fixation Index     FIS : " << numbers << std::setw(12) << std::setprecision(5)
            << fis << "\n"
            << std::string(70, '-') << std::endl;
        collect_fixation_index_fis(fis);
        write_batch_observed({df[0], df[1], 0, 0}, {sigma2[0], sigma2[1], 0.0, 0.0},
                             {fis, 0.0, 0.0, 0.0});
        // Without permutations the plain FIS list is printed here. When tests are run,
        // conclude_population_fis prints the values together with their P values, so printing here
        // as well would show them twice.
        if (asked.count == 0 && !asked.too_many && per_pop) {
            print_fis_anchor();
            print_population_indices(out, "FIS", pop_FIS);
        }
    }

    PermutationPlan plan;
    // A result of 0 or more is the final return value of the design; a negative one means that
    // plan is filled in and the tests go on.
    if (const int done = store_and_plan(kPlace, total_df, nullptr, pop_FIS.data(), plan);
        done >= 0) {
        return done;
    }
    ComponentTest va(0, plan, sigma2[0], TestSide::Above);
    // The permutation pass only adds to the counts, so they must start from zero.
    std::fill(pop_FIS_count.begin(), pop_FIS_count.end(), 0.0);
    const std::clock_t start = get_sys_clock();
    // The permutations overwrite the members ssd_within_indiv and ssd_within_pops; from here on
    // these no longer hold the observed sums, which have been used by this point.
    const bool finished = run_permutations(va, 3.0f, [&] {
        PHAIWP();
        (void)distribute_HaplotypeIndexVector();
        ssd_within_indiv = compute_SSDWI(false);
        ssd_within_pops = within_pop - ssd_within_indiv;
        if (per_pop) {
            population_fis_values(true);
        }
        // The permuted Va. With within_pop fixed, both Va and FIS fall as the within-individual
        // sum grows, so the same test serves both.
        return ssd_within_pops * c1 - ssd_within_indiv * c2;
    });
    if (!finished) {
        return 0;
    }
    conclude_test(va, {kPlace, "Va and FIS : P(rand. value > obs. value)  = ", 4}, start, true,
                  nullptr);
    end_batch_line_with_tests({va.tally.p_value(), 0.0, 0.0, 0.0});
    if (!print_test_histograms(kPlace, {&va}, ObservedLine::WideKeepingPrecision)) {
        return 0;
    }
    if (per_pop) {
        conclude_population_fis();
    }
    return 1;
}

// Design with several populations in one group and three levels: among populations, among
// individuals within them, and within individuals. The three tests use three different shuffles,
// each matched to the level tested. Return values follow the same pattern as in the design above.
int Amova::AMOVA_1G_P_I() {
    static constexpr const char* kPlace = "Amova::AMOVA_1G_P_I()";
    settings& s = *run_settings;
    if (s.is_stop() != 0) {
        return 0;
    }
    const double n_copies = num_gene_copies;
    const double n_individuals = n_copies * 0.5;
    const int nb_pops = static_cast<int>(pops.size());
    df[2] = whole(n_individuals);
    // With 40 gene copies in 2 populations the values are 20, 18 and 1, which add up to the 39 of
    // the total. The check below thus asks for at least two populations and more individuals than
    // populations.
    df[1] = df[2] - nb_pops;
    df[0] = nb_pops - 1;
    if (df[0] <= 0 || df[1] <= 0 || df[2] <= 0) {
        E.report(ERROR, kPlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE);
        return 0;
    }
    ssd_within_pops = 0.0;
    (void)load_HaplotypeIndexVector();
    ssd_within_indiv = compute_SSDWI(true);
    const auto [all_pairs, within_pops] = pair_sums();
    double squared_sizes = 0.0;
    for (const Population* p : pops) {
        squared_sizes += p->amova_copies() * p->amova_copies();
    }
    // The total sum of squares less the part within populations; the next line splits that part
    // again by taking off the within-individual sum.
    ssd_among_pops = all_pairs / n_copies - within_pops;
    ssd_within_pops = within_pops - ssd_within_indiv;
    ssd_total = ssd_among_pops + ssd_within_pops + ssd_within_indiv;
    msd[0] = ssd_among_pops / df[0];
    msd[1] = ssd_within_pops / df[1];
    msd[2] = ssd_within_indiv / df[2];
    // Effective number of gene copies per population, corrected for unequal sizes. Sizes 20 and 20
    // give 40 - 800 / 40 = 20, while 10 and 30 give 40 - 1000 / 40 = 15.
    const double n = (n_copies - squared_sizes / n_copies) / df[0];
    n_coef[0] = n;
    sigma2[2] = msd[2];
    sigma2[1] = 0.5 * (msd[1] - msd[2]);
    sigma2[0] = (msd[0] - msd[1]) / n;
    sigma2_total = sigma2[0] + sigma2[1] + sigma2[2];
    // The indices are divided by the true total before it is replaced; the replacement in the
    // other branch never reaches them. A negative total is still used as a divisor.
    if (std::fabs(sigma2_total) > 0.0) {
        fst = sigma2[0] / sigma2_total;
        fit = (sigma2[0] + sigma2[1]) / sigma2_total;
    } else {
        fst = 0.0;
        fit = 0.0;
        sigma2_total = 1e-18;
    }
    // FIS leaves out the component among populations. Components 1, 0.5 and 3.5 give FST = 0.2,
    // FIT = 0.3 and FIS = 0.5 / 4 = 0.125, which satisfies 1 - FIT = (1 - FST)(1 - FIS).
    const double within = sigma2[1] + sigma2[2];
    fis = std::fabs(within) > 0.0 ? sigma2[1] / within : 0.0;
    const bool per_pop = s.PopSpecificFIS != 0;
    if (per_pop) {
        population_fis_values(false);
    }

    const int total_df = whole(2.0 * n_individuals - 1.0);
    const PermutationPlan asked = plan_permutations(num_permutations);
    if (print_output != 0) {
        std::fstream& out = *s.ofs();
        print_amova_table(
            out,
            {{" Among\n populations", 7, df[0], ssd_among_pops, sigma2[0], " Va", "\n\n"},
             {" Among\n individuals\n within\n populations", 7, df[1], ssd_within_pops, sigma2[1],
              " Vb", "\n\n"},
             {" Within\n individuals", 7, df[2], ssd_within_indiv, sigma2[2], " Vc", "\n"}},
            total_df, ssd_total, sigma2_total);
        print_fixation_indices(out, {{"FIS", fis}, {"FST", fst}, {"FIT", fit}});
        collect_fixation_index_fis(fis);
        collect_fixation_indices(fst, 0.0, 0.0, false);
        collect_fixation_index_fit(fit);
        write_batch_observed({df[0], df[1], df[2], 0}, {sigma2[0], sigma2[1], sigma2[2], 0.0},
                             {fit, fst, fis, 0.0});
        if (asked.count == 0 && !asked.too_many && per_pop) {
            print_fis_anchor();
            print_population_indices(out, "FIS", pop_FIS);
        }
    }

    PermutationPlan plan;
    if (const int done = store_and_plan("AMOVA_1G_P_I()", total_df, nullptr, pop_FIS.data(), plan);
        done >= 0) {
        return done;
    }
    ComponentTest vb(1, plan, sigma2[1], TestSide::Above);
    ComponentTest va(0, plan, sigma2[0], TestSide::Above);
    // FIT is 1 minus the share of Vc in the total, so a high FIT goes with a small Vc and the test
    // looks at the lower tail.
    ComponentTest vc(2, plan, sigma2[2], TestSide::Below);
    // Test 2 moves whole individuals, which keeps their pairs together, so the observed sum holds
    // for all its permutations.
    const double observed_within_indiv = ssd_within_indiv;

    // Test 1, Vb and FIS: gene copies among the individuals of each population.
    std::fill(pop_FIS_count.begin(), pop_FIS_count.end(), 0.0);
    std::clock_t start = get_sys_clock();
    (void)load_HaplotypeIndexVector();
    if (!run_permutations(vb, 1.0f,
                          [&] { return permuted_among_individuals(df[1], df[2], per_pop); })) {
        return 0;
    }
    conclude_test(vb, {kPlace, "Vb and FIS : P(rand. value > obs. value)  = ", 4}, start, true,
                  nullptr);

    // Test 2, Va and FST: whole individuals among the populations.
    start = get_sys_clock();
    (void)load_HaplotypeIndexVector();
    if (!run_permutations(va, 1.0f, [&] {
            PIAPWG();
            (void)distribute_HaplotypeIndexVector();
            const auto [s_all, u] = pair_sums();
            // The permuted Va, the difference of the first two mean squares over n. It reuses the
            // observed n and degrees of freedom, which is right as long as the shuffle keeps the
            // size of each population.
            return (s_all / n_copies - u) / (df[0] * n) - (u - observed_within_indiv) / (df[1] * n);
        })) {
        return 0;
    }
    conclude_test(va, {kPlace, "Va and FST : P(rand. value > obs. value)  = ", 0, ERROR}, start,
                  false, nullptr);

    // Test 3, Vc and FIT: gene copies among all populations, the pairs of
    // each individual read straight from the matrix.
    start = get_sys_clock();
    (void)load_HaplotypeIndexVector();
    if (!run_permutations(vc, 1.0f, [&] {
            PHAPWG();
            (void)distribute_HaplotypeIndexVector();
            return within_individual_pairs() / df[2];
        })) {
        return 0;
    }
    conclude_test(vc, {kPlace, "Vc and FIT : P(rand. value &lt; obs. value)  = ", 3}, start, false,
                  nullptr);
    // The P values go out in the order of the components, Va to Vc, not in the order in which the
    // tests ran.
    end_batch_line_with_tests({va.tally.p_value(), vb.tally.p_value(), vc.tally.p_value(), 0.0});

    if (!print_test_histograms(kPlace, {&va, &vb, &vc})) {
        return 0;
    }
    // The counts were filled in test 1 and the later tests leave them alone, so they can be
    // concluded here, after the histograms.
    if (per_pop) {
        conclude_population_fis();
    }
    return 1;
}

// Design with groups of populations and four levels. The tests run from the innermost component
// outwards, Vd, Vc, Vb, Va, and the unit shuffled grows from gene copies to individuals to whole
// populations. Sums that a shuffle cannot change are taken from the observed data.
int Amova::AMOVA_G_P_I() {
    static constexpr const char* kPlace = "Amova::AMOVA_G_P_I()";
    settings& s = *run_settings;
    const double n_copies = num_gene_copies;
    const int nb_pops = static_cast<int>(pops.size());
    const int nb_groups = structure->nb_groups;
    df[3] = whole(n_copies * 0.5);
    df[2] = df[3] - nb_pops;
    // For 80 gene copies in 4 populations and 2 groups the four values are 1, 2, 36 and 40,
    // together 79. If every group held a single population this one would be 0 and the design is
    // refused.
    df[1] = nb_pops - nb_groups;
    df[0] = nb_groups - 1;
    // A group without gene copies still counts in nb_groups and would distort the degrees of
    // freedom. The negated comparison also rejects a NaN.
    const bool empty_group = std::any_of(group_gene_copies.begin(), group_gene_copies.end(),
                                         [](double copies) { return !(copies > 0.0); });
    if (df[0] <= 0 || df[1] <= 0 || df[2] <= 0 || df[3] <= 0 || empty_group) {
        E.report(ERROR, kPlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE);
        return 0;
    }
    // The population sums and total_SSD are read further down without being computed there, so
    // these two calls have to come first.
    compute_SSDP();
    compute_total_SSD();
    (void)load_HaplotypeIndexVector();
    ssd_within_indiv = compute_SSDWI(true);
    double within_pops = 0.0;
    double squared_sizes = 0.0;
    for (const Population* p : pops) {
        within_pops += p->ssd_within_pop_per_copy;
        squared_sizes += p->amova_copies() * p->amova_copies();
    }
    const GroupingSums observed = grouping_sums(true);
    // Each level is what remains after taking off the next inner sum, so the four parts add up to
    // total_SSD / n_copies. A total of 100 with 90 within groups, 70 within populations and 30
    // within individuals splits into 10, 20, 40 and 30.
    ssd_among_groups = total_SSD / n_copies - observed.within_groups;
    ssd_among_pops = observed.within_groups - within_pops;
    ssd_within_pops = within_pops - ssd_within_indiv;
    ssd_total = ssd_among_groups + ssd_among_pops + ssd_within_pops + ssd_within_indiv;
    msd[0] = ssd_among_groups / df[0];
    msd[1] = ssd_among_pops / df[1];
    msd[2] = ssd_within_pops / df[2];
    msd[3] = ssd_within_indiv / df[3];
    // Coefficients of the expected mean squares: n_coef[0] is the weight of Vb in msd[1],
    // n_coef[1] its weight in msd[0], and n_coef[2] the weight of Va in msd[0].
    n_coef[0] = (n_copies - observed.r) / df[1];
    n_coef[1] = (observed.r - squared_sizes / n_copies) / df[0];
    n_coef[2] = (n_copies - observed.sum_group_copies2 / n_copies) / df[0];
    const double n = n_coef[0];
    // The components are solved from the inside out, since the outer ones need the inner. Mean
    // squares 50, 14, 6 and 4 with coefficients 20, 20 and 40 give Vd = 4, Vc = 1, Vb = 8 / 20 =
    // 0.4 and Va = (50 - 6 - 20 * 0.4) / 40 = 0.9.
    sigma2[3] = msd[3];
    sigma2[2] = 0.5 * (msd[2] - msd[3]);
    sigma2[1] = (msd[1] - msd[2]) / n;
    sigma2[0] = (msd[0] - msd[2] - n_coef[1] * sigma2[1]) / n_coef[2];
    sigma2_total = sigma2[0] + sigma2[1] + sigma2[2] + sigma2[3];
    const double within_groups = sigma2[1] + sigma2[2] + sigma2[3];
    if (sigma2_total == 0.0) {
        sigma2_total = 1e-18;
        fct = 0.0;
        fsc = 0.0;
        fit = 0.0;
    } else {
        fct = sigma2[0] / sigma2_total;
        // No variance within groups: FSC 0, as FIS below.
        fsc = std::fabs(within_groups) > 0.0 ? sigma2[1] / within_groups : 0.0;
        fit = (sigma2[0] + sigma2[1] + sigma2[2]) / sigma2_total;
    }
    // Each index has its own denominator: the total for FCT and FIT, the three inner components
    // for FSC, and the two innermost for FIS. With Va to Vd of 0.9, 0.4, 1 and 4, FSC is 0.4 / 5.4
    // and FIS is 1 / 5.
    const double within_pop_components = sigma2[2] + sigma2[3];
    fis = std::fabs(within_pop_components) > 0.0 ? sigma2[2] / within_pop_components : 0.0;
    const bool per_pop = s.PopSpecificFIS != 0;
    if (per_pop) {
        population_fis_values(false);
    }

    const int total_df = whole(n_copies - 1.0);
    const PermutationPlan asked = plan_permutations(num_permutations);
    if (print_output != 0) {
        std::fstream& out = *s.ofs();
        print_amova_table(
            out,
            {{" Among\n groups", 12, df[0], ssd_among_groups, sigma2[0], " Va", "\n\n"},
             {" Among\n populations\n within\n groups", 12, df[1], ssd_among_pops, sigma2[1], " Vb",
              "\n\n"},
             {" Among\n individuals\n within\n populations", 7, df[2], ssd_within_pops, sigma2[2],
              " Vc", "\n"},
             {" Within\n individuals", 7, df[3], ssd_within_indiv, sigma2[3], " Vd", "\n"}},
            total_df, ssd_total, sigma2_total);
        print_fixation_indices(out, {{"FIS", fis}, {"FSC", fsc}, {"FCT", fct}, {"FIT", fit}});
        collect_fixation_index_fis(fis);
        collect_fixation_indices(0.0, fsc, fct, true);
        collect_fixation_index_fit(fit);
        write_batch_observed({df[0], df[1], df[2], df[3]},
                             {sigma2[0], sigma2[1], sigma2[2], sigma2[3]}, {fit, fct, fsc, fis});
        if (asked.count == 0 && !asked.too_many && per_pop) {
            print_fis_anchor();
            print_population_indices(out, "FIS", pop_FIS);
        }
    }

    PermutationPlan plan;
    if (const int done = store_and_plan(kPlace, total_df, nullptr, pop_FIS.data(), plan);
        done >= 0) {
        return done;
    }
    ComponentTest vd(3, plan, sigma2[3], TestSide::Below);
    ComponentTest vc(2, plan, sigma2[2], TestSide::Above);
    ComponentTest vb(1, plan, sigma2[1], TestSide::Above);
    ComponentTest va(0, plan, sigma2[0], TestSide::Above);
    const double observed_within_indiv = ssd_within_indiv;
    // Needed in test 4: moving whole populations between groups leaves the sum among individuals
    // within populations unchanged.
    const double observed_among_indiv = ssd_within_pops;

    // Test 1, Vd and FIT: gene copies among all populations, the pairs of
    // each individual read straight from the matrix.
    std::clock_t start = get_sys_clock();
    if (!run_permutations(vd, 1.0f, [&] {
            PHAPAG();
            (void)distribute_HaplotypeIndexVector();
            return within_individual_pairs() / df[3];
        })) {
        return 0;
    }
    conclude_test(vd, {kPlace, "Vd and FIT : P(rand. value &lt; obs. value)  = ", 3}, start, true,
                  nullptr);

    // Test 2, Vc and FIS: gene copies among the individuals of each population.
    engine_log() << "\t\tPermuting Haplotypes among Individuals Within Populations. ... \n";
    // Test 2 is the one that adds to these counts, so they are cleared just before it.
    std::fill(pop_FIS_count.begin(), pop_FIS_count.end(), 0.0);
    start = get_sys_clock();
    (void)load_HaplotypeIndexVector();
    // The group level shifts the indices by one compared with the design without groups:
    // individuals within populations are at 2 and within individuals at 3.
    if (!run_permutations(vc, 1.0f,
                          [&] { return permuted_among_individuals(df[2], df[3], per_pop); })) {
        return 0;
    }
    conclude_test(vc, {kPlace, "Vc and FIS : P(rand. value > obs. value)  = ", 4}, start, false,
                  nullptr);

    // Test 3, Vb and FSC: whole individuals among the populations of each
    // group, whose within-group sums stay.
    start = get_sys_clock();
    (void)load_HaplotypeIndexVector();
    if (!run_permutations(vb, 1.0f, [&] {
            PIAPWG();
            (void)distribute_HaplotypeIndexVector();
            double u = 0.0;
            for (Population* p : pops) {
                u += p->SSDWP_div_freq(*dist_mat);
            }
            // The permuted Vb. Only u varies: with 90 within groups, u = 75, 30 within
            // individuals, degrees of freedom 2 and 36 and n = 20, it is 15 / 40 - 45 / 720 =
            // 0.3125.
            return (observed.within_groups - u) / (df[1] * n) -
                   (u - observed_within_indiv) / (df[2] * n);
        })) {
        return 0;
    }
    conclude_test(vb, {kPlace, "Vb and FSC : P(rand. value > obs. value)  = ", 1}, start, false,
                  nullptr);

    // Test 4, Va and FCT: whole populations among groups.
    (void)load_HaplotypeIndexVector();
    const double total = total_SSD / n_copies;
    const bool grouped = among_groups_test(
        va, {kPlace, "Va and FCT : P(rand. value > obs. value)  = ", 2},
        [&](const GroupingSums& g) {
            // Regrouping populations of unequal size changes these coefficients, so they are
            // recomputed for each arrangement from its own sums. The population sizes themselves
            // stay, which is why squared_sizes and within_pops are reused.
            const double np = (n_copies - g.r) / df[1];
            const double np1 = (g.r - squared_sizes / n_copies) / df[0];
            const double np2 = (n_copies - g.sum_group_copies2 / n_copies) / df[0];
            const double among_groups = total - g.within_groups;
            const double among_pops = g.within_groups - within_pops;
            // The formula for sigma2[0] written out in the three sums, with Vb substituted: msd[0]
            // / np2 - np1 * msd[1] / (np * np2) + (np1 / np - 1) * msd[2] / np2. Mean squares 50,
            // 14 and 6 with coefficients 20, 20 and 40 give 1.25 - 0.35 + 0 = 0.9, as the stepwise
            // solution does. A change to one form must be made in the other, or permuted and
            // observed values stop being comparable.
            return among_groups / (df[0] * np2) - np1 * among_pops / (df[1] * np * np2) +
                   (np1 / np - 1.0) * observed_among_indiv / (df[2] * np2);
        });
    if (!grouped) {
        return 0;
    }
    end_batch_line_with_tests(
        {va.tally.p_value(), vb.tally.p_value(), vc.tally.p_value(), vd.tally.p_value()});

    if (!print_test_histograms(kPlace, {&va, &vb, &vc, &vd})) {
        return 0;
    }
    if (per_pop) {
        conclude_population_fis();
    }
    return 1;
}
