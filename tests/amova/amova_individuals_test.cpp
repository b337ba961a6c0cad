// The AMOVA designs with an individual level, checked against sums over the
// pairs of gene copies listed one by one and the expected mean squares with
// the factor 2 for individuals, solved as a linear system.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/amova_fixture.h"
#include "support/amova_oracle.h"
#include "support/captured_log.h"
#include "support/random_stream.h"
#include "support/reports.h"

namespace {

// One population of diploid individuals of known phase, individual level on.
struct OnePopulation : AmovaFixture {
    // Known phase together with the individual level selects the designs that split the variation
    // within a population into a part between individuals and a part inside them. Copies are read
    // in pairs, so their number must be even. Scheduling comes last, after the data and the
    // settings.
    OnePopulation(const GeneCopies& copies, const std::function<double(int, int)>& d, int h) {
        haplotypes(h, d);
        groups(1);
        individuals("pop1", copies, 0);
        samples.GenotypicData = 1;
        samples.GameticPhase = 1;
        run.IncludeIndividualLevel = 1;
        run.NumPermutationsAMOVA = 0;
        schedule_amova();
    }
};

} // namespace

TEST(AmovaIndividuals, OnePopulationMatchesTheHandCase) {
    // Individuals AB, AA, BB, AB: within 2 / 2 = 1, total 16 / 8 = 2.
    const GeneCopies copies = {0, 1, 0, 0, 1, 1, 0, 1};
    OnePopulation f(copies, differ, 2);
    f.run.PopSpecificFIS = 1;
    {
        Amova a = f.amova();
        EXPECT_EQ(a.df[0], 3);
        EXPECT_EQ(a.df[1], 4);
        EXPECT_DOUBLE_EQ(a.ssd_within_pops, 1.0);
        EXPECT_DOUBLE_EQ(a.ssd_within_indiv, 1.0);
        // Among individuals the sum is 2 - 1 = 1 on 3 degrees of freedom, within them 1 on 4. An
        // individual holds two copies, so Va = (1/3 - 1/4) / 2 = 1/24. With Vb = 1/4 the total is
        // 7/24 and FIS = 1/7, printed further down as 14.29 percent.
        EXPECT_DOUBLE_EQ(a.sigma2[0], 1.0 / 24.0);
        EXPECT_DOUBLE_EQ(a.sigma2[1], 0.25);
        EXPECT_DOUBLE_EQ(a.fis, 1.0 / 7.0);
        const IndividualsOracle o = oracle_individuals(copies, differ);
        EXPECT_NEAR(a.sigma2[0], o.sigma[0], 1e-12);
        EXPECT_NEAR(a.fis, o.fis, 1e-12);
    }
    const amova_results& r = f.record;
    EXPECT_EQ(r.amova_type, 6);
    EXPECT_EQ(r.df1, 3);
    EXPECT_EQ(r.df2, 4);
    // The levels of groups and populations do not exist here and their sums stay 0. The sums among
    // and within individuals take the third and fourth places, while their degrees of freedom are
    // stored from df1 on.
    EXPECT_EQ(r.ssd1, 0.0);
    EXPECT_EQ(r.ssd2, 0.0);
    EXPECT_DOUBLE_EQ(r.ssd3, 1.0);
    EXPECT_DOUBLE_EQ(r.ssd4, 1.0);
    EXPECT_EQ(r.df_total, 7);
    EXPECT_DOUBLE_EQ(r.fis, 1.0 / 7.0);
    // The FIS of the one population is the design's FIS.
    ASSERT_EQ(r.pop_fis_vals.GetItemsInContainer(), 1);
    EXPECT_DOUBLE_EQ(r.pop_fis_vals[0], 1.0 / 7.0);
    EXPECT_EQ(r.pop_fst_vals.GetItemsInContainer(), 0);

    const std::string doc = f.document();
    const std::string rule(70, '-');
    EXPECT_NE(doc.find(" Among\n individuals      3          1.000        0.04167 Va"
                       "            14.29\n"
                       " Within\n individuals      4          1.000        0.25000 Vb"
                       "            85.71\n" +
                       rule + "\n Total            7          2.000        0.29167\n" + rule +
                       "\n Fixation Index     FIS :      0.14286\n" + rule + "\n"),
              std::string::npos)
        << doc;
    // Without a test, the table without P-values, behind its anchor.
    EXPECT_NE(doc.find("run_amova_POP_AMOVA_FIS"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\nPopulation specific FIS indices\n--------------------------\n"
                       "  Pop#      Name      FIS\n--------------------------\n"
                       "     1      pop1   0.14286\n"),
              std::string::npos)
        << doc;
}

TEST(AmovaIndividuals, RandomPopulationsMatchTheOracle) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> haplotype(0, 3);
    std::uniform_int_distribution<int> size(2, 9);
    for (int round = 0; round < 8; ++round) {
        // Twice the number of individuals, so 4 to 18 copies. At least two individuals are needed
        // for a degree of freedom among them.
        GeneCopies copies(static_cast<size_t>(2 * size(gen)));
        for (int& h : copies) {
            h = haplotype(gen);
        }
        const auto d = [](int i, int j) { return static_cast<double>((i - j) * (i - j)); };
        OnePopulation f(copies, d, 4);
        Amova a = f.amova(0);
        const IndividualsOracle o = oracle_individuals(copies, d);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(a.df[k], o.df[k]) << round;
            EXPECT_NEAR(a.sigma2[k], o.sigma[k], 1e-9) << round;
        }
        EXPECT_NEAR(a.ssd_within_pops, o.ssd[0], 1e-9) << round;
        EXPECT_NEAR(a.ssd_within_indiv, o.ssd[1], 1e-9) << round;
        // If every drawn copy is the same haplotype, both components are 0 and the oracle's FIS is
        // 0 / 0. Only the index is left out then; the sums and components above are still
        // compared.
        if (std::isfinite(o.fis)) {
            EXPECT_NEAR(a.fis, o.fis, 1e-9) << round;
        }
    }
}

TEST(AmovaIndividuals, IdenticalHomozygotesHaveNoPopulationFis) {
    // No two copies differ, so there is no variance to divide by. The FIS of the design is stored
    // as 0, but the population's own index gets the marker -9.99999, which is also what the table
    // prints. The marker is compared exactly because it is a fixed value.
    OnePopulation f({1, 1, 1, 1, 1, 1}, differ, 2);
    f.run.PopSpecificFIS = 1;
    { Amova a = f.amova(); }
    EXPECT_EQ(f.record.fis, 0.0);
    ASSERT_EQ(f.record.pop_fis_vals.GetItemsInContainer(), 1);
    EXPECT_EQ(f.record.pop_fis_vals[0], -9.99999);
    EXPECT_NE(f.document().find("     1      pop1  -9.99999\n"), std::string::npos);
}

// A single individual leaves 1 - 1 = 0 degrees of freedom among individuals, so the design is
// refused even though its two copies differ.
TEST(AmovaIndividuals, OneIndividualIsIllDefined) {
    CapturedLog log;
    OnePopulation f({0, 1}, differ, 2);
    { Amova a = f.amova(); }
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Amova::AMOVA_1G_1P_I()", 2}}), "") << log.text();
    EXPECT_EQ(f.document().find("AMOVA design and results"), std::string::npos);
    EXPECT_EQ(f.record.df1, 0);
}

TEST(AmovaIndividuals, TestStoresPInTheFisSlotAndCountsPopulationFis) {
    // All individuals heterozygous: the observed FIS is the smallest.
    OnePopulation f({0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, differ, 2);
    f.run.PopSpecificFIS = 1;
    // The request for 100 becomes 110 permutations, 10 blocks of 11; the record, the heading of
    // the table and the null file refer to that number.
    f.run.NumPermutationsAMOVA = 100;
    f.run.KeepNullDistrib = 1;
    seed_stream(-9);
    { Amova a = f.amova(); }
    const amova_results& r = f.record;
    // The count of permutations is in slot 0, as this is the design's first test, but its P-value
    // is in slot 4, the place of FIS. The two arrays are therefore not indexed alike.
    EXPECT_EQ(r.permuted[0], 110);
    EXPECT_EQ(r.p_value[0], 0.0);
    // Every permutation gives at least the observed (smallest) value, the
    // observed arrangement itself within the tolerance.
    EXPECT_DOUBLE_EQ(r.p_value[4], 1.0);
    // The observed values follow by hand: each of 5 individuals holds one differing pair, 5 / 2 =
    // 2.5 within, and 25 differing pairs over 10 copies also give 2.5 in total. Nothing is left
    // among individuals, so Vb = 2.5 / 5 = 0.5, Va = (0 - 0.5) / 2 = -0.25 and FIS = -0.25 / 0.25
    // = -1.
    const std::string doc = f.document();
    EXPECT_NE(doc.find("Va and FIS : P(rand. value > obs. value)  = "), std::string::npos);
    EXPECT_NE(doc.find("\nPopulation specific FIS indices (110 permutations)\n"), std::string::npos)
        << doc;
    EXPECT_NE(doc.find("  Pop#      Name       FIS    P(Rand FIS>=Obs FIS)\n"), std::string::npos)
        << doc;
    // The permuted population FIS is never below the observed one: P 1.
    EXPECT_NE(doc.find("     1      pop1  -1.00000            1.000000\n"), std::string::npos)
        << doc;
    // The histogram's observed line: width 12, 8 decimals.
    EXPECT_NE(doc.find("\nVa :  -0.25000000\n"), std::string::npos) << doc;
    EXPECT_NE(read_file(f.dir.file("result.va")).find("Results : Va\n"), std::string::npos);
}

namespace {

// Populations of individuals in one group: sums over the pairs of gene
// copies by the smallest unit that holds both copies (individual,
// population); E(MS among populations) = n Va + 2 Vb + Vc, E(MS among
// individuals) = 2 Vb + Vc, E(MS within individuals) = Vc.
struct PopulationsOracle {
    // Rows run from the widest level down: among populations, among individuals within
    // populations, within individuals. The components follow the same order.
    int df[3];
    double sigma[3];
    double fis, fst, fit;
};

// Works from the pairs alone, so that it shares no shortcut with the code under test. It needs at
// least two populations, more individuals than populations and an even number of copies in each,
// or the divisions below have no meaning.
PopulationsOracle oracle_populations(const std::vector<GeneCopies>& pops,
                                     const std::function<double(int, int)>& d) {
    struct Copy {
        int h, pop, ind;
    };
    std::vector<Copy> copies;
    std::vector<double> size;
    int ind = 0;
    for (size_t p = 0; p < pops.size(); ++p) {
        for (size_t c = 0; c < pops[p].size(); ++c) {
            // Integer division puts copies 0 and 1 into one individual, 2 and 3 into the next. The
            // offset ind makes the numbers unique over all populations: after a population of 4
            // copies, the next one starts at individual 2.
            copies.push_back({pops[p][c], static_cast<int>(p), ind + static_cast<int>(c / 2)});
        }
        ind += static_cast<int>(pops[p].size() / 2);
        size.push_back(static_cast<double>(pops[p].size()));
    }
    const double n_total = static_cast<double>(copies.size());
    double all = 0.0, within_pops = 0.0, within_ind = 0.0;
    for (size_t i = 0; i < copies.size(); ++i) {
        // Starting at i + 1 takes each pair once, so a sum of squares is the sum of the pairs
        // divided by the size of the unit, without a further factor 2.
        for (size_t j = i + 1; j < copies.size(); ++j) {
            const double x = d(copies[i].h, copies[j].h);
            all += x;
            if (copies[i].pop == copies[j].pop) {
                // Divided pair by pair, since populations differ in size and one division at the
                // end could not serve them all.
                within_pops += x / size[static_cast<size_t>(copies[i].pop)];
            }
            if (copies[i].ind == copies[j].ind) {
                within_ind += x / 2.0;
            }
        }
    }
    double squares_over_total = 0.0;
    for (const Copy& c : copies) {
        // Adding size / N once per copy gives the sum of the squared sizes over N. For populations
        // of 4 and 6 copies that is (16 + 36) / 10 = 5.2, and the coefficient n becomes (10 - 5.2)
        // / 1 = 4.8.
        squares_over_total += size[static_cast<size_t>(c.pop)] / n_total;
    }
    PopulationsOracle o{};
    const int nb_pops = static_cast<int>(pops.size());
    o.df[0] = nb_pops - 1;
    // Each population loses one degree of freedom for its mean. Within individuals there is one
    // per individual, two copies less one, so the three rows add up to the number of copies less
    // one.
    o.df[1] = ind - nb_pops;
    o.df[2] = ind;
    const double n = (n_total - squares_over_total) / o.df[0];
    // One equation per level, with the mean squares on the right. Each sum is the difference
    // between two nested sums: the total less the part within populations, then that part less the
    // part within individuals. The matrix is triangular, so the last row gives Vc directly.
    const std::vector<double> s =
        solve_linear({{n, 2.0, 1.0}, {0.0, 2.0, 1.0}, {0.0, 0.0, 1.0}},
                     {(all / n_total - within_pops) / o.df[0], (within_pops - within_ind) / o.df[1],
                      within_ind / o.df[2]});
    for (int k = 0; k < 3; ++k) {
        o.sigma[k] = s[static_cast<size_t>(k)];
    }
    // The indices are plain ratios without a guard, so data without any variance give values that
    // are not finite.
    const double total = s[0] + s[1] + s[2];
    o.fst = s[0] / total;
    o.fit = (s[0] + s[1]) / total;
    o.fis = s[1] / (s[1] + s[2]);
    return o;
}

struct OneGroupOfIndividuals : AmovaFixture {
    // All populations go into group 0, which leaves three levels: populations, individuals and
    // copies. Permutations are off by default, so tests that want them set the number afterwards.
    OneGroupOfIndividuals(const std::vector<GeneCopies>& pops,
                          const std::function<double(int, int)>& d, int h) {
        haplotypes(h, d);
        groups(1);
        int k = 0;
        for (const GeneCopies& copies : pops) {
            individuals(("pop" + std::to_string(++k)).c_str(), copies, 0);
        }
        samples.GenotypicData = 1;
        samples.GameticPhase = 1;
        run.IncludeIndividualLevel = 1;
        run.NumPermutationsAMOVA = 0;
        schedule_amova();
    }
};

} // namespace

TEST(AmovaIndividuals, PopulationsOfOneGroupMatchTheOracle) {
    std::mt19937 gen(29);
    std::uniform_int_distribution<int> haplotype(0, 3);
    std::uniform_int_distribution<int> individuals(2, 5);
    std::uniform_int_distribution<int> nb_pops(2, 4);
    // The comparison adds 1 for any two different haplotypes: equal ones are at 0, neighbours at
    // 2, and 0 and 3 at 4.
    const auto d = [](int i, int j) { return std::fabs(static_cast<double>(i - j)) + (i != j); };
    for (int round = 0; round < 6; ++round) {
        std::vector<GeneCopies> pops(static_cast<size_t>(nb_pops(gen)));
        for (GeneCopies& p : pops) {
            // At least two individuals per population, so that each population can also be
            // analysed alone for its own FIS.
            p.resize(static_cast<size_t>(2 * individuals(gen)));
            for (int& h : p) {
                h = haplotype(gen);
            }
        }
        OneGroupOfIndividuals f(pops, d, 4);
        f.run.PopSpecificFIS = 1;
        const PopulationsOracle o = oracle_populations(pops, d);
        {
            Amova a = f.amova(0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(a.df[k], o.df[k]) << round;
                EXPECT_NEAR(a.sigma2[k], o.sigma[k], 1e-9) << round;
            }
            EXPECT_NEAR(a.fis, o.fis, 1e-9) << round;
            EXPECT_NEAR(a.fst, o.fst, 1e-9) << round;
            EXPECT_NEAR(a.fit, o.fit, 1e-9) << round;
        }
        EXPECT_EQ(f.record.amova_type, 2);
        // Each population's FIS is the AMOVA of that population alone.
        ASSERT_EQ(f.record.pop_fis_vals.GetItemsInContainer(), static_cast<int>(pops.size()));
        for (size_t p = 0; p < pops.size(); ++p) {
            const IndividualsOracle alone = oracle_individuals(pops[p], d);
            // A population in which all copies are equal has no FIS of its own to compare, as the
            // oracle divides 0 by 0.
            if (std::isfinite(alone.fis)) {
                EXPECT_NEAR(f.record.pop_fis_vals[static_cast<int>(p)], alone.fis, 1e-9)
                    << round << " " << p;
            }
        }
    }
}

// Three individuals in three populations leave 3 - 3 = 0 degrees of freedom among individuals
// within populations. The error must come before the table and before the record is filled.
TEST(AmovaIndividuals, PopulationsOfOneIndividualAreIllDefined) {
    CapturedLog log;
    OneGroupOfIndividuals f({{0, 1}, {1, 1}, {0, 0}}, differ, 2);
    { Amova a = f.amova(); }
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Amova::AMOVA_1G_P_I()", 2}}), "") << log.text();
    EXPECT_EQ(f.document().find("AMOVA design and results"), std::string::npos);
    EXPECT_EQ(f.record.df1, 0);
}

// The three tests count their permutations in slots 0 to 2, but store P in slots 0, 3 and 4. Slots
// 1 and 2 of the P-values are not used by this design and must stay 0, so a shift in either
// numbering shows up here.
TEST(AmovaIndividuals, ThreeTestsFillTheirSlotsAndLists) {
    OneGroupOfIndividuals f({{0, 1, 0, 0, 1, 1}, {1, 1, 1, 0, 1, 1}, {0, 0, 0, 1}}, differ, 2);
    f.run.NumPermutationsAMOVA = 100;
    f.run.KeepNullDistrib = 1;
    f.run.PopSpecificFIS = 1;
    seed_stream(-13);
    { Amova a = f.amova(0); }
    const amova_results& r = f.record;
    EXPECT_EQ(r.permuted[0], 110);
    EXPECT_EQ(r.permuted[1], 110);
    EXPECT_EQ(r.permuted[2], 110);
    EXPECT_EQ(r.permuted[3], 0);
    for (const int slot : {0, 3, 4}) {
        EXPECT_GT(r.p_value[slot], 0.0) << slot;
        EXPECT_LE(r.p_value[slot], 1.0) << slot;
    }
    EXPECT_EQ(r.p_value[1], 0.0);
    EXPECT_EQ(r.p_value[2], 0.0);
    // Printing off: the files and the histogram only.
    const std::string doc = f.document();
    EXPECT_EQ(doc.find("Significance tests"), std::string::npos);
    EXPECT_EQ(doc.find("Population specific FIS"), std::string::npos);
    EXPECT_NE(doc.find("                  Va                  Vb                  Vc\n"),
              std::string::npos)
        << doc;
    for (const char* ext : {".va", ".vb", ".vc"}) {
        EXPECT_NE(read_file(f.dir.file(std::string("result") + ext))
                      .find("Number of permutations : 110\n"),
                  std::string::npos)
            << ext;
    }
}

TEST(AmovaIndividuals, IndividualsMoveWholeBetweenPopulations) {
    // Homozygous individuals: whatever populations they are moved to, every
    // individual's two copies are equal, so the within-individual sum of
    // each permutation of test 2 stays 0 and the Va values take the few
    // values of whole individuals.
    OneGroupOfIndividuals f({{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}}, differ, 2);
    f.run.NumPermutationsAMOVA = 100;
    PermutedSums permuted; // the values of the one record
    // The lists of permuted values follow the numbering of the permutation counts, so list 0 must
    // be as long as the count in slot 0. The object is local and has to outlive the AMOVA that
    // fills it.
    f.record.permuted_sums = &permuted;
    seed_stream(-21);
    { Amova a = f.amova(0); }
    ASSERT_EQ(static_cast<int>(permuted.sums[0].size()), f.record.permuted[0]);
    std::set<long long> distinct;
    for (const double v : permuted.sums[0]) {
        // Scaled and rounded to whole numbers, values that differ only by rounding error become
        // equal. With three individuals per population, 0 and 3 of kind BB are mirror images, and
        // so are 1 and 2.
        distinct.insert(std::llround(v * 1e9));
    }
    // 0 to 3 individuals BB in the first population: two distinct values.
    EXPECT_LE(distinct.size(), 2u);
}

namespace {

// Groups of populations of individuals: the pair sums by the smallest unit
// that holds both copies (individual, population, group); E(MS among
// groups) = n'' Va + n' Vb + 2 Vc + Vd, E(MS among populations) = n Vb +
// 2 Vc + Vd, E(MS among individuals) = 2 Vc + Vd, E(MS within) = Vd.
struct GroupsOfIndividuals : AmovaFixture {
    // The position in the outer vector is the group number, while the population names are
    // numbered through all groups.
    GroupsOfIndividuals(const std::vector<std::vector<GeneCopies>>& g,
                        const std::function<double(int, int)>& d, int h) {
        haplotypes(h, d);
        groups(static_cast<int>(g.size()));
        int k = 0;
        for (size_t i = 0; i < g.size(); ++i) {
            for (const GeneCopies& copies : g[i]) {
                individuals(("pop" + std::to_string(++k)).c_str(), copies, static_cast<int>(i));
            }
        }
        samples.GenotypicData = 1;
        samples.GameticPhase = 1;
        run.IncludeIndividualLevel = 1;
        run.NumPermutationsAMOVA = 0;
        schedule_amova();
    }
};

} // namespace

TEST(AmovaIndividuals, GroupsMatchTheOracle) {
    // Two groups x two populations x two individuals: d.f. 1, 2, 4, 8.
    const std::vector<std::vector<GeneCopies>> small = {{{0, 1, 1, 1}, {0, 0, 2, 1}},
                                                        {{2, 2, 1, 2}, {2, 1, 0, 2}}};
    // The small set comes first because its size is known: index 0 is the one that is printed and
    // checked for fixed degrees of freedom. The random sets that follow are compared with the
    // oracle only.
    std::vector<std::vector<std::vector<GeneCopies>>> sets = {small};
    std::mt19937 gen(206);
    std::uniform_int_distribution<int> haplotype(0, 2);
    std::uniform_int_distribution<int> count(2, 4);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::vector<GeneCopies>> g(static_cast<size_t>(count(gen)));
        // The range 2 to 4 serves for groups, populations per group and individuals per population
        // alike. No level can fall to a single unit, so every row keeps its degrees of freedom.
        for (auto& group : g) {
            group.resize(static_cast<size_t>(count(gen)));
            for (GeneCopies& p : group) {
                p.resize(static_cast<size_t>(2 * count(gen)));
                for (int& h : p) {
                    h = haplotype(gen);
                }
            }
        }
        sets.push_back(g);
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        GroupsOfIndividuals f(sets[i], steps, 3);
        f.run.PopSpecificFIS = 1;
        const GroupsOracle o = oracle_groups(sets[i], steps);
        {
            Amova a = f.amova(i == 0 ? 1 : 0);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(a.df[k], o.df[k]) << i;
                EXPECT_NEAR(a.sigma2[k], o.sigma[k], 1e-9) << i;
            }
            EXPECT_NEAR(a.fis, o.fis, 1e-9) << i;
            EXPECT_NEAR(a.fsc, o.fsc, 1e-9) << i;
            EXPECT_NEAR(a.fct, o.fct, 1e-9) << i;
            EXPECT_NEAR(a.fit, o.fit, 1e-9) << i;
        }
        EXPECT_EQ(f.record.amova_type, 4);
        if (i == 0) {
            // Two groups of two populations of two individuals make 8 individuals and 16 copies: 8
            // degrees of freedom within individuals and 15 in total.
            EXPECT_EQ(f.record.df4, 8);
            EXPECT_EQ(f.record.df_total, 15);
            EXPECT_NE(f.document().find(" Total           15"), std::string::npos);
        }
    }
}

// Two populations in two groups leave 2 - 2 = 0 degrees of freedom among populations within
// groups, although there are individuals enough. The distance sums are switched on so that the
// absence of their files shows the refusal.
TEST(AmovaIndividuals, GroupsOfOnePopulationAreIllDefined) {
    CapturedLog log;
    GroupsOfIndividuals f({{{0, 1, 1, 1}}, {{0, 0, 1, 1}}}, differ, 2);
    CurrentEngineBuild.writes_distance_sums = true;
    InFolder here(f.dir);
    { Amova a = f.amova(); }
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Amova::AMOVA_G_P_I()", 2}}), "") << log.text();
    EXPECT_EQ(f.document().find("AMOVA design and results"), std::string::npos);
    EXPECT_EQ(f.record.df1, 0);
    EXPECT_FALSE(std::filesystem::exists("nbgenecopies_forTARSEL.txt"));
    EXPECT_FALSE(std::filesystem::exists("SSDWI_forTARSEL.txt"));
}

TEST(AmovaIndividuals, AllVarianceAmongGroupsGivesFscZero) {
    // Each group is fixed for its own haplotype, so every sum below the groups is 0. FSC and FIS
    // would be 0 / 0 and are stored as 0, whereas FCT divides the only component by itself and
    // gives 1.
    GroupsOfIndividuals f({{{0, 0, 0, 0}, {0, 0}}, {{1, 1}, {1, 1, 1, 1}}}, differ, 2);
    { Amova a = f.amova(0); }
    EXPECT_EQ(f.record.fsc, 0.0);
    EXPECT_EQ(f.record.fis, 0.0);
    EXPECT_DOUBLE_EQ(f.record.fct, 1.0);
}

TEST(AmovaIndividuals, FourTestsFillTheirSlotsAndLists) {
    GroupsOfIndividuals f({{{0, 1, 0, 0}, {1, 1, 2, 1}}, {{2, 2, 1, 2}, {0, 2, 2, 2, 1, 1}}}, steps,
                          3);
    f.run.NumPermutationsAMOVA = 100;
    f.run.KeepNullDistrib = 1;
    seed_stream(-31);
    { Amova a = f.amova(); }
    const amova_results& r = f.record;
    // Here all four count slots are in use. The P-values use slots 1 to 4 instead, and slot 0, the
    // place of FST, stays 0 because no test of this design concerns it.
    EXPECT_EQ(r.permuted, (std::array<int, 4>{110, 110, 110, 110}));
    EXPECT_EQ(r.p_value[0], 0.0);
    for (const int slot : {1, 2, 3, 4}) {
        EXPECT_GT(r.p_value[slot], 0.0) << slot;
    }
    const std::string doc = f.document();
    // Each search starts where the last label was found, so the labels must appear in this order,
    // from the lowest level up to the groups. After a miss the position is npos and the remaining
    // searches fail as well.
    size_t at = 0;
    for (const char* label :
         {"Vd and FIT : P(rand. value &lt; obs. value)", "Vc and FIS : P(rand. value > obs. value)",
          "Vb and FSC : P(rand. value > obs. value)", "Va and FCT : P(rand. value > obs. value)"}) {
        at = doc.find(label, at);
        EXPECT_NE(at, std::string::npos) << label;
    }
    EXPECT_NE(doc.find("                  Va                  Vb                  Vc"
                       "                  Vd\n"),
              std::string::npos);
    EXPECT_NE(read_file(f.dir.file("result.vd")).find("Results : Vd\n"), std::string::npos);
}
