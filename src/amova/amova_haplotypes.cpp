// The AMOVA designs of gene copies: populations of one group (two levels:
// among and within populations) and groups of populations (three levels:
// among groups, among populations within groups, within populations). Each
// gene copy enters the sums as a haplotype; the individual-permutation
// variants keep the two gene copies of an individual together in the tests
// that move gene copies between populations. N is the number of gene copies
// in every one of these designs, whatever the individual level says.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iomanip>
#include <new>
#include <string>

#include "amova/amova.h"
#include "amova/amova_nullfiles.h"
#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "samples/struct.h"

// ---- One group of populations ----

int Amova::AMOVA_1G_P_H() {
    // The scheme passed along is the only computational difference between this design and
    // AMOVA_1G_P_IH; the two place strings serve the error reports.
    return one_group_of_gene_copies("Amova::AMOVA_1G_P_H()", "Amova::AMOVA_1G_P_H (Histogram)",
                                    &Amova::PHAPWG);
}

int Amova::AMOVA_1G_P_IH() {
    return one_group_of_gene_copies("Amova::AMOVA_1G_P_IH()", "Amova::AMOVA_1G_P_IH()",
                                    &Amova::PIAPWG);
}

// Computes the observed components, stores and prints them, then runs the single test of Va.
// Returns 1 on completion, with or without permutations, and 0 after an ill-defined structure, a
// refused plan, an unfinished test or a lack of memory.
int Amova::one_group_of_gene_copies(const char* place, const char* histogram_place,
                                    void (Amova::*scheme)()) {
    settings& s = *run_settings;
    const double n_copies = num_gene_copies;
    const int nb_pops = static_cast<int>(pops.size());
    df[0] = nb_pops - structure->nb_groups;
    df[1] = whole(n_copies) - nb_pops;
    // Both degrees of freedom divide the sums below, so a single population, or as many
    // populations as gene copies, is refused here.
    if (df[0] <= 0 || df[1] <= 0) {
        E.report(ERROR, place, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE);
        return 0;
    }

    // Observed sums: S over all pairs of gene copies, the within-population
    // sums per gene copy, and the squared population sizes.
    double pair_sum = 0.0;
    double squared_sizes = 0.0;
    ssd_within_pops = 0.0;
    for (int i = 0; i < nb_pops; ++i) {
        Population* p = pops[static_cast<std::size_t>(i)];
        pair_sum += p->ComputeSSDWP(*dist_mat);
        ssd_within_pops += p->ssd_within_pop_per_copy;
        squared_sizes += p->amova_copies() * p->amova_copies();
        // Starting at i + 1 counts each pair of populations once; the pairs inside population i
        // were added just above.
        for (int j = i + 1; j < nb_pops; ++j) {
            pair_sum += p->ComputeSSDAP(pops[static_cast<std::size_t>(j)], *dist_mat);
        }
    }
    // The sum over all pairs divided by N is the total sum of squares, so taking off the within
    // part leaves the among part.
    ssd_among_pops = pair_sum / n_copies - ssd_within_pops;
    ssd_total = ssd_among_pops + ssd_within_pops;
    msd[0] = ssd_among_pops / df[0];
    msd[1] = ssd_within_pops / df[1];
    // The average population size corrected for unequal sizes. Three populations of 20 give (60 -
    // 1200 / 60) / 2 = 20; sizes of 10, 20 and 30 give (60 - 1400 / 60) / 2 = 18.33.
    n_coef[0] = (n_copies - squared_sizes / n_copies) / df[0];
    sigma2[1] = msd[1];
    // The estimate is negative when the mean square among populations is below the one within: 1
    // and 2 with a coefficient of 20 give -0.05. It is kept as it is, and so FST can be negative
    // too.
    sigma2[0] = (msd[0] - msd[1]) / n_coef[0];
    sigma2_total = sigma2[0] + sigma2[1];

    if (sigma2_total == 0.0) {
        sigma2_total = 1e-18;
        fst = 0.0;
        std::fill(pop_FST.begin(), pop_FST.end(), 0.0);
    } else {
        fst = sigma2[0] / sigma2_total;
        if (s.PopSpecificFST != 0) {
            for (int i = 0; i < nb_pops; ++i) {
                const Population* p = pops[static_cast<std::size_t>(i)];
                const double w = p->ssd_within_pop_per_copy;
                // Takes the FST formula with the population's own within mean square in place of
                // the pooled one. Weighted by population size, these own mean squares average to
                // msd[1], so the population indices average to fst in the same weighting.
                pop_FST[static_cast<std::size_t>(i)] =
                    ((msd[0] - (w * n_copies / df[1]) / p->amova_copies()) / n_coef[0]) /
                    sigma2_total;
            }
        }
    }
    if (s.PopSpecificFST != 0) {
        // A population of one gene copy has no mean within it, and so no
        // index of its own.
        for (int i = 0; i < nb_pops; ++i) {
            // Runs after both branches above, so the marker also replaces the 0 of a zero total.
            // print_population_indices recognises the marker and prints no number.
            if (pops[static_cast<std::size_t>(i)]->one_gene_copy()) {
                pop_FST[static_cast<std::size_t>(i)] = kNoPopulationFst;
            }
        }
    }

    if (print_output != 0) {
        std::fstream& out = *s.ofs();
        print_amova_table(
            out,
            {{" Among\n populations", 7, df[0], ssd_among_pops, sigma2[0], " Va", "\n\n"},
             {" Within\n populations", 7, df[1], ssd_within_pops, sigma2[1], " Vb", "\n"}},
            whole(n_copies - 1.0), ssd_total, sigma2_total);
        out << " Fixation Index      FST : " << numbers << std::setw(12) << std::setprecision(5)
            << fst << "\n"
            << std::string(70, '-') << std::endl;
        collect_fixation_indices(fst, 0.0, 0.0, false);
        write_batch_observed({df[0], df[1], 0, 0}, {sigma2[0], sigma2[1], 0.0, 0.0},
                             {fst, 0.0, 0.0, 0.0});
        if (s.PopSpecificFST != 0) {
            print_population_indices(out, "FST", pop_FST);
        }
    }

    PermutationPlan plan;
    // A result of 0 or more means that the design ends here, either complete without tests or
    // refused; -1 lets the tests begin with a filled plan.
    if (const int done =
            store_and_plan(place, whole(n_copies - 1.0), pop_FST.data(), nullptr, plan);
        done >= 0) {
        return done;
    }
    ComponentTest va(0, plan, sigma2[0], TestSide::Above);
    // The permuted among-population sum is the total less the permuted
    // within sum: only the within sums are recomputed.
    const double c1 = 1.0 / (df[0] * n_coef[0]);
    // Together with c1 this writes (msd[0] - msd[1]) / n as a function of the within sum alone.
    // With 2 and 57 degrees of freedom, n = 20, a total of 120 and a within sum of 114, c1 * 6 =
    // 0.15 and c2 * 114 = -0.1, which gives 0.05, the same as (3 - 2) / 20.
    const double c2 = -1.0 / (df[1] * n_coef[0]);
    const std::clock_t start = get_sys_clock();
    // The weight of 3 for this single test equals the three tests of weight 1 in the design with
    // groups.
    const bool finished = run_permutations(va, 3.0f, [&] {
        (this->*scheme)();
        (void)distribute_HaplotypeIndexVector();
        // Summed after the shuffled index vector has been distributed to the populations; read
        // earlier, the sums would belong to the previous arrangement.
        double within = 0.0;
        for (Population* p : pops) {
            within += p->SSDWP_div_freq(*dist_mat);
        }
        // Holds as long as the shuffle changes neither the total sum of squares nor the population
        // sizes, since ssd_total and the coefficient are the observed ones.
        return c2 * within + c1 * (ssd_total - within);
    });
    if (!finished) {
        return 0;
    }
    conclude_test(va, {place, "Va and FST : P(rand. value > obs. value)  = ", 0}, start, true,
                  nullptr);
    end_batch_line_with_tests({va.tally.p_value(), 0.0, 0.0, 0.0});

    if (!print_test_histograms(histogram_place, {&va})) {
        return 0;
    }
    return 1;
}

void Amova::print_population_indices(std::ostream& out, const char* index,
                                     const std::vector<double>& values) const {
    int longest = 0;
    for (const Population* p : pops) {
        longest = std::max(longest, p->sample_name.length());
    }
    const int w = population_name_width(longest);
    // The rule spans the three columns: 6 for the number, w for the name and 10 for the index.
    const std::string rule(static_cast<std::size_t>(w + 16), '-');
    out << "\n-------------------------------"
        << "\nPopulation specific " << index << " indices\n"
        << rule << "\n";
    // The newline is part of the padded heading string and takes up one of its ten characters, so
    // the index name ends one column before the values below it.
    out << std::setiosflags(std::ios::right) << std::setw(6) << "Pop#" << std::setw(w) << "Name"
        << std::setw(10) << (std::string(index) + "\n");
    out << rule << "\n";
    for (std::size_t i = 0; i < pops.size(); ++i) {
        out << numbers << column(i + 1, 6) << std::setw(w) << as_text(pops[i]->sample_name)
            << std::setprecision(5);
        // An exact comparison is right here, because the marker is assigned as a constant and does
        // not come out of a calculation.
        if (values[i] == kNoPopulationFst) {
            out << std::setw(10) << NOT_AVAILABLE << "\n";
        } else {
            out << column(values[i], 10) << "\n";
        }
    }
    out << rule << "\n\n";
}

// ---- Groups of populations ----

int Amova::AMOVA_G_P_H() {
    return groups_of_gene_copies("Amova::AMOVA_G_P_H()", &Amova::PHAPAG, &Amova::PHAPWG, false);
}

int Amova::AMOVA_G_P_IH() {
    return groups_of_gene_copies("Amova::AMOVA_G_P_IH()", &Amova::PIAPAG, &Amova::PIAPWG, true);
}

// Evaluates the current assignment of populations to groups from the matrix of population pair
// sums, without going back to single gene copies. That makes it cheap enough to run for every
// permuted grouping.
Amova::GroupingSums Amova::grouping_sums(bool per_group) {
    GroupingSums sums;
    for (std::size_t g = 0; g < group_pops.size(); ++g) {
        const std::vector<Population*>& members = group_pops[g];
        double copies = 0.0;
        double pairs = 0.0;
        double squared_sizes = 0.0;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Population* p = members[i];
            const int a = p->sample_index;
            copies += p->amova_copies();
            squared_sizes += p->amova_copies() * p->amova_copies();
            pairs += SSDP(a, a);
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                pairs += SSDP(a, members[j]->sample_index);
            }
        }
        // A group without gene copies would divide by zero here, which is why
        // groups_of_gene_copies refuses empty groups before the first call.
        const double within = pairs / copies;
        // Only the observed grouping asks for this, so group_SSD keeps the observed values while
        // permuted groupings are evaluated.
        if (per_group) {
            group_SSD[g] = within;
        }
        sums.within_groups += within;
        // A group with populations of 10 and 30 copies adds 1000 / 40 = 25 to r and 1600 to the
        // sum of squared group sizes. Both change when populations of unequal size switch groups.
        sums.r += squared_sizes / copies;
        sums.sum_group_copies2 += copies * copies;
    }
    return sums;
}

// Computes the three components and their indices, then tests Vc, Vb and Va in that order. The
// return values are those of one_group_of_gene_copies.
int Amova::groups_of_gene_copies(const char* place, void (Amova::*among_all)(),
                                 void (Amova::*within_groups)(), bool fst_first) {
    settings& s = *run_settings;
    const double n_copies = num_gene_copies;
    const int nb_pops = static_cast<int>(pops.size());
    const int nb_groups = structure->nb_groups;
    df[0] = nb_groups - 1;
    df[1] = nb_pops - nb_groups;
    df[2] = whole(n_copies) - nb_pops;
    // Written as a negated comparison so that a NaN count is refused together with zero and
    // negative ones.
    const bool empty_group = std::any_of(group_gene_copies.begin(), group_gene_copies.end(),
                                         [](double copies) { return !(copies > 0.0); });
    if (df[0] <= 0 || df[1] <= 0 || df[2] <= 0 || empty_group) {
        E.report(ERROR, place, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE);
        return 0;
    }

    // The population pair sums are computed first, because grouping_sums reads them for the
    // observed grouping and again for each permuted one.
    compute_SSDP();
    compute_total_SSD();
    double squared_sizes = 0.0;
    ssd_within_pops = 0.0;
    for (const Population* p : pops) {
        ssd_within_pops += p->ssd_within_pop_per_copy;
        squared_sizes += p->amova_copies() * p->amova_copies();
    }
    const GroupingSums observed = grouping_sums(true);
    // The three sums telescope: total over N less within groups, within groups less within
    // populations, and within populations. Their sum is therefore total_SSD / N.
    ssd_among_groups = total_SSD / n_copies - observed.within_groups;
    ssd_among_pops = observed.within_groups - ssd_within_pops;
    ssd_total = ssd_among_groups + ssd_among_pops + ssd_within_pops;
    msd[0] = ssd_among_groups / df[0];
    msd[1] = ssd_among_pops / df[1];
    msd[2] = ssd_within_pops / df[2];
    // For two groups of two populations with 10 copies each, N = 40, r = 20 and the squared sizes
    // are 400. The coefficients are then (40 - 20) / 2 = 10, (20 - 10) / 1 = 10 and (40 - 800 /
    // 40) / 1 = 20.
    n_coef[0] = (n_copies - observed.r) / df[1];
    n_coef[1] = (observed.r - squared_sizes / n_copies) / df[0];
    n_coef[2] = (n_copies - observed.sum_group_copies2 / n_copies) / df[0];
    // The components are solved from the lowest level up, since each line uses those found before
    // it. With mean squares 30, 12 and 1 and the coefficients 10, 10 and 20, Vc = 1, Vb = (12 - 1)
    // / 10 = 1.1 and Va = (30 - 1 - 11) / 20 = 0.9.
    sigma2[2] = msd[2];
    sigma2[1] = (msd[1] - sigma2[2]) / n_coef[0];
    sigma2[0] = (msd[0] - sigma2[2] - n_coef[1] * sigma2[1]) / n_coef[2];
    sigma2_total = sigma2[0] + sigma2[1] + sigma2[2];
    // Only an exact zero takes the other branch; a negative total still gives indices by division.
    if (std::fabs(sigma2_total) > 0.0) {
        fst = (sigma2[0] + sigma2[1]) / sigma2_total;
        fct = sigma2[0] / sigma2_total;
    } else {
        fst = 0.0;
        fct = 0.0;
        sigma2_total = 1e-18;
    }
    const double within_groups_total = sigma2[1] + sigma2[2];
    // Needs a guard of its own: Vb and Vc can cancel out while the total with Va is not zero.
    fsc = std::fabs(within_groups_total) > 0.0 ? sigma2[1] / within_groups_total : 0.0;

    if (print_output != 0) {
        std::fstream& out = *s.ofs();
        print_amova_table(
            out,
            {{" Among\n groups", 12, df[0], ssd_among_groups, sigma2[0], " Va", "\n\n"},
             {" Among\n populations\n within\n groups", 12, df[1], ssd_among_pops, sigma2[1], " Vb",
              "\n\n"},
             {" Within\n populations", 7, df[2], ssd_within_pops, sigma2[2], " Vc", "\n"}},
            whole(n_copies - 1.0), ssd_total, sigma2_total);
        if (fst_first) {
            print_fixation_indices(out, {{"FST", fst}, {"FSC", fsc}, {"FCT", fct}});
        } else {
            print_fixation_indices(out, {{"FSC", fsc}, {"FST", fst}, {"FCT", fct}});
        }
        collect_fixation_indices(fst, fsc, fct, true);
        // The indices are written in the order of their components, FCT for Va, FSC for Vb and FST
        // for Vc, which is not the order of the printed section.
        write_batch_observed({df[0], df[1], df[2], 0}, {sigma2[0], sigma2[1], sigma2[2], 0.0},
                             {fct, fsc, fst, 0.0});
    }

    PermutationPlan plan;
    if (const int done = store_and_plan(place, whole(n_copies - 1.0), nullptr, nullptr, plan);
        done >= 0) {
        return done;
    }
    // Vc is tested on the lower side, because differences between populations show as a small
    // variance within them. The other two components grow with such differences and are tested
    // above.
    ComponentTest vc(2, plan, sigma2[2], TestSide::Below);
    ComponentTest vb(1, plan, sigma2[1], TestSide::Above);
    ComponentTest va(0, plan, sigma2[0], TestSide::Above);
    auto within_sum = [this] {
        double within = 0.0;
        for (Population* p : pops) {
            within += p->SSDWP_div_freq(*dist_mat);
        }
        return within;
    };

    // Test 1, Vc and FST: gene copies (or individuals) among all populations.
    std::clock_t start = get_sys_clock();
    if (!run_permutations(vc, 1.0f, [&] {
            (this->*among_all)();
            (void)distribute_HaplotypeIndexVector();
            // Vc is simply the within mean square, so the permuted within sum needs no
            // coefficient.
            return within_sum() / df[2];
        })) {
        return 0;
    }
    conclude_test(vc, {place, "Vc and FST : P(rand. value &lt; obs. value)  = ", 0}, start, true,
                  nullptr);

    // Test 2, Vb and FSC: within groups, whose within-group sums stay.
    start = get_sys_clock();
    (void)load_HaplotypeIndexVector();
    const double n = n_coef[0];
    // The index vector has just been loaded anew, because test 1 mixed gene copies across groups.
    // The formula below uses the observed within-group sums, which hold only while each copy stays
    // in its own group.
    if (!run_permutations(vb, 1.0f, [&] {
            (this->*within_groups)();
            (void)distribute_HaplotypeIndexVector();
            const double within = within_sum();
            // This is (msd[1] - msd[2]) / n with the permuted within sum. For within-group and
            // within-population sums of 60 and 36, degrees of freedom 2 and 36 and n = 10, it
            // gives 24 / 20 - 36 / 360 = 1.1.
            return (observed.within_groups - within) / (df[1] * n) - within / (df[2] * n);
        })) {
        return 0;
    }
    conclude_test(vb, {place, "Vb and FSC : P(rand. value > obs. value)  = ", 1}, start, false,
                  nullptr);

    // Test 3, Va and FCT: whole populations among groups, each grouping
    // evaluated from the populations matrix alone.
    (void)load_HaplotypeIndexVector();
    const bool grouped = among_groups_test(
        va, {place, "Va and FCT : P(rand. value > obs. value)  = ", 2}, [&](const GroupingSums& g) {
            // The coefficients are worked out again for each grouping, because group sizes change
            // when populations of different size move. The sum within populations and the squared
            // population sizes stay, since populations move whole.
            const double np = (n_copies - g.r) / df[1];
            const double np1 = (g.r - squared_sizes / n_copies) / df[0];
            const double np2 = (n_copies - g.sum_group_copies2 / n_copies) / df[0];
            const double among_groups = ssd_total - g.within_groups;
            const double among_pops = g.within_groups - ssd_within_pops;
            // The stepwise solution for Va written as one expression. With mean squares 30, 12 and
            // 1 and coefficients 10, 10 and 20, it gives 1.5 - 0.6 + 0 = 0.9. Rounding may differ
            // from the stepwise result, which the 1e-10 tolerance of the tally absorbs.
            return among_groups / (df[0] * np2) - np1 * among_pops / (df[1] * np * np2) +
                   (np1 - np) * ssd_within_pops / (df[2] * np * np2);
        });
    if (!grouped) {
        return 0;
    }
    // Listed in component order, although the tests ran from Vc to Va.
    end_batch_line_with_tests({va.tally.p_value(), vb.tally.p_value(), vc.tally.p_value(), 0.0});

    if (!print_test_histograms(place, {&va, &vb, &vc})) {
        return 0;
    }
    return 1;
}

// Permutes whole populations among groups and hands the sums of each grouping to the design's own
// formula. Returns false when the test did not finish or the orders could not be kept.
bool Amova::among_groups_test(ComponentTest& va, const TestText& text,
                              const std::function<double(const GroupingSums&)>& value) {
    const bool keep = keeps_null_distribution();
    const std::size_t width = pops.size();
    // The population order of every permuted grouping, for the null file:
    // grown with the permutations.
    std::vector<Population*> orders;
    bool room = true;
    const std::clock_t start = get_sys_clock();
    // PPAG reorders pops itself, so a copy is needed to put the observed order back afterwards.
    const std::vector<Population*> observed_order = pops;
    const bool grouped = run_permutations(va, 1.0f, [&] {
        PPAG();
        distribute_populations();
        // When memory runs out, recording stops but the permutations go on; the failure is
        // reported after the populations have been restored.
        if (keep && room) {
            try {
                orders.insert(orders.end(), pops.begin(), pops.end());
            } catch (const std::bad_alloc&) {
                room = false;
            }
        }
        return value(grouping_sums(false));
    });
    // The populations go back to their observed order and groups.
    pops = observed_order;
    // Done before any of the returns below, so that a stopped or failed test also leaves the
    // populations in their observed groups.
    distribute_populations();
    if (!room) {
        report_no_room();
        return false;
    }
    if (!grouped) {
        return false;
    }
    MY_TIArrayAsVector<FloatsAndPops> groupings(keep ? static_cast<int>(va.values.size()) : 0, 100);
    if (keep) {
        // Value r belongs to the stretch of orders that starts at r * width: with 4 populations,
        // permutation 2 starts at element 8. The pairing must be made before conclude_test, which
        // sorts the values and would break it.
        for (std::size_t r = 0; r < va.values.size(); ++r) {
            groupings.Add(new FloatsAndPops(va.values[r], static_cast<int>(width),
                                            orders.data() + r * width));
        }
    }
    conclude_test(va, text, start, false, keep ? &groupings : nullptr);
    return true;
}

// ---- Recessive data ----

int Amova::AMOVA_1G_P_RIH() {
    return 1;
}

int Amova::AMOVA_G_P_RIH() {
    return 1;
}
