// The AMOVA designs of gene copies (one group of populations, groups of
// populations; gene copies permuted singly or by individuals), checked
// against the sums over pairs of gene copies and the expected-mean-squares
// equations of the test oracle, and the frame they run in: tests, record,
// printed section, null files and histograms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "support/amova_fixture.h"
#include "support/amova_oracle.h"
#include "support/captured_log.h"
#include "support/random_stream.h"
#include "support/reports.h"

namespace {

// A project of the given populations by group; unphased individuals (each
// pair of consecutive copies one individual) when `unphased`.
struct AmovaProject : AmovaFixture {
    // The calls run in a fixed order: the distance table, the number of groups, the populations,
    // the settings, and schedule_amova() last, once everything is in place. The counter k runs on
    // across groups, so two groups of two populations give pop1 to pop4, which are the names the
    // printed tables are checked for.
    AmovaProject(const OracleGroups& groups_, const std::function<double(int, int)>& d, int h,
                 bool unphased = false) {
        haplotypes(h, d);
        groups(static_cast<int>(groups_.size()));
        int k = 0;
        for (size_t g = 0; g < groups_.size(); ++g) {
            for (const GeneCopies& copies : groups_[g]) {
                const std::string name = "pop" + std::to_string(++k);
                if (unphased) {
                    individuals(name.c_str(), copies, static_cast<int>(g));
                } else {
                    population(name.c_str(), copies, static_cast<int>(g));
                }
            }
        }
        run.NumPermutationsAMOVA = 0; // the tests that want permutations ask
        if (unphased) {
            // Both flags go together: genotypes whose phase is unknown. The designs then move
            // individuals whole under permutation, while the observed values stay those of the
            // same copies entered as haplotypes; the type in the record changes from 1 to 7 for
            // one group and from 3 to 5 for several.
            samples.GenotypicData = 1;
            samples.GameticPhase = 0;
        }
        schedule_amova();
    }
};

// The tolerance is absolute near zero and relative for large values: a wanted 0 allows 1e-9, a
// wanted 100 allows 1.01e-7. A wanted value that is not a number fails, so the data given to the
// oracle must have defined indices.
void expect_near_rel(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 1e-9 * (1.0 + std::fabs(want))) << what;
}

// The observed values of an AMOVA against the oracle's.
void expect_oracle(const Amova& a, const OracleAmova& o, const std::string& what) {
    // The number of rows tells the design: two rows for one group, three with a level of groups.
    // It also decides where the sums are found, because the sum among populations is the oracle's
    // row 0 in the first case and row 1 in the second; FSC and FCT are compared only with three
    // rows.
    const size_t rows = o.df.size();
    for (size_t r = 0; r < rows; ++r) {
        EXPECT_EQ(a.df[r], o.df[r]) << what << " row " << r;
        expect_near_rel(a.msd[r], o.msd[r], what + " msd");
        expect_near_rel(a.sigma2[r], o.sigma[r], what + " sigma2");
    }
    for (size_t i = 0; i < o.n.size(); ++i) {
        expect_near_rel(a.n_coef[i], o.n[i], what + " n");
    }
    expect_near_rel(a.ssd_total, o.ssd_total, what + " total");
    expect_near_rel(a.fst, o.fst, what + " FST");
    if (rows == 3) {
        expect_near_rel(a.ssd_among_groups, o.ssd[0], what + " SSD among groups");
        expect_near_rel(a.ssd_among_pops, o.ssd[1], what + " SSD among pops");
        expect_near_rel(a.ssd_within_pops, o.ssd[2], what + " SSD within");
        expect_near_rel(a.fsc, o.fsc, what + " FSC");
        expect_near_rel(a.fct, o.fct, what + " FCT");
    } else {
        expect_near_rel(a.ssd_among_pops, o.ssd[0], what + " SSD among pops");
        expect_near_rel(a.ssd_within_pops, o.ssd[1], what + " SSD within");
    }
}

// Draws 2 or 3 populations per group and 1 to 4 individuals per population. The number of copies
// is even, so the same data can be read as haplotypes or as pairs, and every population holds at
// least two copies, which leaves degrees of freedom within populations. Haplotypes run from 0 to h
// - 1 and must fit the distance table.
OracleGroups random_groups(std::mt19937& gen, int nb_groups, int h) {
    std::uniform_int_distribution<int> pops(2, 3);
    std::uniform_int_distribution<int> individuals(1, 4);
    std::uniform_int_distribution<int> haplotype(0, h - 1);
    OracleGroups out(static_cast<size_t>(nb_groups));
    for (std::vector<GeneCopies>& group : out) {
        const int np = pops(gen);
        for (int p = 0; p < np; ++p) {
            GeneCopies copies;
            const int ni = individuals(gen);
            for (int c = 0; c < 2 * ni; ++c) {
                copies.push_back(haplotype(gen));
            }
            group.push_back(copies);
        }
    }
    return out;
}

// The printed form of the hand case below: 0.667 is the sum 2/3 on both rows, 0.16667 the
// component 1/6, and each component is half of the total 1/3, hence 50.00. Spaces and line breaks
// count, since the text is searched for as one piece.
const std::string kOneGroupRows =
    " Among\n populations      1          0.667        0.16667 Va"
    "            50.00\n\n"
    " Within\n populations      4          0.667        0.16667 Vb"
    "            50.00\n" +
    std::string(70, '-') + "\n" + " Total            5          1.333        0.33333\n" +
    std::string(70, '-') + "\n" + " Fixation Index      FST :      0.50000\n" +
    std::string(70, '-') + "\n";

} // namespace

TEST(AmovaHaplotypes, OneGroupMatchesTheHandCase) {
    AmovaProject f({{{0, 0, 1}, {1, 1, 1}}}, differ, 2);
    f.run.PopSpecificFST = 1;
    {
        // The inner block ends the life of the AMOVA before the record and the document are read,
        // so the checks after it see only what was stored outside the object.
        Amova a = f.amova();
        // S / N = 8 / 6, within (2 / 3 + 0); n = 6 - 18 / 6 = 3.
        EXPECT_EQ(a.df[0], 1);
        EXPECT_EQ(a.df[1], 4);
        EXPECT_DOUBLE_EQ(a.ssd_among_pops, 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(a.ssd_within_pops, 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(a.n_coef[0], 3.0);
        // The mean squares are (2/3) / 1 among and (2/3) / 4 = 1/6 within, so Va = (2/3 - 1/6) / 3
        // = 1/6. With Vb also 1/6, FST = (1/6) / (1/3) = 0.5.
        EXPECT_DOUBLE_EQ(a.sigma2[0], 1.0 / 6.0);
        EXPECT_DOUBLE_EQ(a.sigma2[1], 1.0 / 6.0);
        EXPECT_DOUBLE_EQ(a.fst, 0.5);
        expect_oracle(a, oracle_amova({{{0, 0, 1}, {1, 1, 1}}}, differ), "hand");
        // Population FST: ((msd0 - W_p N / df1 / n_p) / n) / total.
    }
    // The record: d.f. by row, sums by level, FST's P-value slot empty.
    const amova_results& r = f.record;
    EXPECT_EQ(r.amova_type, 1);
    EXPECT_EQ(r.df1, 1);
    EXPECT_EQ(r.df2, 4);
    EXPECT_EQ(r.df3, 0);
    // The first sum belongs to the level of groups, which this design lacks. The sum among
    // populations is therefore in ssd2, although its degrees of freedom are in df1.
    EXPECT_EQ(r.ssd1, 0.0);
    EXPECT_DOUBLE_EQ(r.ssd2, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.ssd3, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.sigma_a, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(r.sigma_b, 1.0 / 6.0);
    EXPECT_EQ(r.df_total, 5);
    EXPECT_DOUBLE_EQ(r.ssd_total, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.fst, 0.5);
    // Population 1: ((2/3 - (2/3 x 6 / 4) / 3) / 3) / (1/3) = 1/3;
    // population 2 (no within sum): ((2/3) / 3) / (1/3) = 2/3.
    ASSERT_EQ(r.pop_fst_vals.GetItemsInContainer(), 2);
    EXPECT_DOUBLE_EQ(r.pop_fst_vals[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.pop_fst_vals[1], 2.0 / 3.0);
    EXPECT_EQ(r.pop_fis_vals.GetItemsInContainer(), 0);
    EXPECT_EQ(r.permuted[0], 0);

    const std::string doc = f.document();
    EXPECT_NE(doc.find(kOneGroupRows), std::string::npos) << doc;
    EXPECT_NE(doc.find("\nPopulation specific FST indices\n"
                       "--------------------------\n"
                       "  Pop#      Name      FST\n"
                       "--------------------------\n"
                       "     1      pop1   0.33333\n"
                       "     2      pop2   0.66667\n"
                       "--------------------------\n\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Significance tests"), std::string::npos);
}

// pop1 of four gene copies (haplotypes 0 0 1 2), pop2 of three (0 3 3) and
// pop3 of one (1), at the distances 1 between haplotype 0 and the others
// and 2 between any two of 1, 2 and 3. By hand: the sums of the pairs within
// 6, 2 and 0 (per gene copy 3/2, 2/3, 0), between 14, 4 and 5, so the
// squares among populations 31/8 - 13/6 = 41/24 on 2 d.f., within 13/6 on 5;
// n = (8 - 26/8) / 2 = 19/8, Va = (41/48 - 13/30) / (19/8) = 101/570 and
// the total 348/570: FST = 101/348. pop1's own index ((41/48 - (3/2 x 8 / 5)
// / 4) / (19/8)) / (348/570) = 61/348, pop2's ((41/48 - (2/3 x 8 / 5) / 3) /
// (19/8)) / (348/570) = 359/1044; pop3 holds no pair of gene copies and has
// no mean within it to compare: no index of its own.
TEST(AmovaHaplotypes, APopulationOfOneGeneCopyHasNoFstOfItsOwn) {
    // Equality is tested first, so haplotype 0 against itself gives 0 and not the 1 of the second
    // condition.
    const auto distance = [](int i, int j) { return i == j ? 0.0 : i == 0 || j == 0 ? 1.0 : 2.0; };
    AmovaProject f({{{0, 0, 1, 2}, {0, 3, 3}, {1}}}, distance, 4);
    f.run.PopSpecificFST = 1;
    {
        const Amova a = f.amova();
        EXPECT_NEAR(a.fst, 101.0 / 348.0, 1e-12);
    }
    const amova_results& r = f.record;
    ASSERT_EQ(r.pop_fst_vals.GetItemsInContainer(), 3);
    EXPECT_NEAR(r.pop_fst_vals[0], 61.0 / 348.0, 1e-12);
    EXPECT_NEAR(r.pop_fst_vals[1], 359.0 / 1044.0, 1e-12);
    // The population keeps its place in the list, so indices still match population numbers. Its
    // slot holds a marker instead of an index, and the table prints N.A. for it, while the FST of
    // the whole design still counts its gene copy.
    EXPECT_EQ(r.pop_fst_vals[2], kNoPopulationFst);
    const std::string doc = f.document();
    EXPECT_NE(doc.find("  Pop#      Name      FST\n"
                       "--------------------------\n"
                       "     1      pop1   0.17529\n"
                       "     2      pop2   0.34387\n"
                       "     3      pop3      N.A.\n"),
              std::string::npos)
        << doc;
}

TEST(AmovaHaplotypes, GroupsMatchTheHandCase) {
    const OracleGroups g = {{{0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 1, 2}}};
    AmovaProject f(g, steps, 3);
    {
        Amova a = f.amova();
        EXPECT_EQ(a.df[0], 1);
        EXPECT_EQ(a.df[1], 2);
        EXPECT_EQ(a.df[2], 8);
        EXPECT_DOUBLE_EQ(a.n_coef[0], 3.0);
        EXPECT_DOUBLE_EQ(a.n_coef[1], 3.0);
        EXPECT_DOUBLE_EQ(a.n_coef[2], 6.0);
        // By hand, with distances 1 between neighbours and 2 between haplotypes 0 and 2: the sums
        // are 5/6 among groups, 1/3 among populations and 2 within, so the mean squares are 5/6,
        // 1/6 and 1/4. Then Vc = 1/4, Vb = (1/6 - 1/4) / 3 = -1/36 and Va = (5/6 - 1/6) / 6 = 1/9,
        // with total 1/3 and FCT = 1/3.
        EXPECT_NEAR(a.fct, 1.0 / 3.0, 1e-12);
        // A negative component is kept and not cut to zero: FSC = Vb / (Vb + Vc) = (-1/36) /
        // (8/36) = -1/8.
        EXPECT_NEAR(a.fsc, -0.125, 1e-12);
        expect_oracle(a, oracle_amova(g, steps), "groups");
    }
    const amova_results& r = f.record;
    EXPECT_EQ(r.amova_type, 3);
    EXPECT_EQ(r.df1, 1);
    EXPECT_EQ(r.df2, 2);
    EXPECT_EQ(r.df3, 8);
    EXPECT_EQ(r.df_total, 11);
    EXPECT_NEAR(r.fct, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(r.pop_fst_vals.GetItemsInContainer(), 0);
    const std::string doc = f.document();
    EXPECT_NE(doc.find(" Fixation Indices\n      FSC :     -0.12500\n      FST : "),
              std::string::npos)
        << doc;
}

TEST(AmovaHaplotypes, RandomDataSetsMatchTheOracle) {
    // The seed is fixed so that a failure can be repeated, but the standard leaves the algorithms
    // of the distributions to each library. The data may thus differ between platforms, which is
    // why the expected values are computed by the oracle and not written down.
    std::mt19937 gen(20261213);
    std::uniform_real_distribution<double> coordinate(0.0, 3.0);
    for (int round = 0; round < 6; ++round) {
        // Distances between random points on a line: a sound matrix.
        std::vector<double> x(5);
        for (double& v : x) {
            v = coordinate(gen);
        }
        const auto d = [x](int i, int j) {
            return std::fabs(x[static_cast<size_t>(i)] - x[static_cast<size_t>(j)]);
        };
        // Even rounds have one group; rounds 1, 3 and 5 have 3, 2 and 4 groups.
        const int nb_groups = round % 2 == 0 ? 1 : 2 + round % 3;
        const OracleGroups g = random_groups(gen, nb_groups, 5);
        const OracleAmova o = oracle_amova(g, d);
        const std::string what = "round " + std::to_string(round);
        // Haplotypes, and the same copies as unphased individuals.
        for (const bool unphased : {false, true}) {
            // One oracle result serves both forms, because without an individual level the sums
            // depend on the gene copies alone and not on how they are paired.
            AmovaProject f(g, d, 5, unphased);
            Amova a = f.amova(0);
            expect_oracle(a, o, what + (unphased ? " unphased" : ""));
            EXPECT_EQ(f.record.amova_type, nb_groups == 1 ? (unphased ? 7 : 1) : (unphased ? 5 : 3))
                << what;
        }
    }
}

TEST(AmovaHaplotypes, IndividualLevelStillCountsGeneCopies) {
    const OracleGroups one = {{{0, 1, 1, 1}, {0, 0, 1, 0, 1, 1}}};
    const OracleGroups two = {{{0, 1, 1, 1}, {0, 0}}, {{1, 1, 0, 1}, {1, 1, 1, 1}}};
    for (const OracleGroups* g : {&one, &two}) {
        // The individual level is asked for, but the phase is unknown and the conventional FST is
        // chosen. The observed values must then equal the oracle's without individuals, under case
        // 7 for one group and 8 for two.
        AmovaProject f(*g, differ, 2, true);
        f.run.IncludeIndividualLevel = 1;
        f.run.ComputeConventionalFST = 1;
        Amova a = f.amova(0);
        EXPECT_EQ(a.amova_case, g->size() == 1 ? 7 : 8);
        expect_oracle(a, oracle_amova(*g, differ), "individual level");
    }
}

// With one copy per population no degrees of freedom remain within populations: 3 copies less 3
// populations, or 4 less 4 with groups. The design must report an error, print no table, leave the
// record at zero and run none of the permutations asked for.
TEST(AmovaHaplotypes, OneGeneCopyPerPopulationIsIllDefined) {
    for (const bool groups : {false, true}) {
        CapturedLog log;
        const OracleGroups g =
            groups ? OracleGroups{{{0}, {1}}, {{1}, {0}}} : OracleGroups{{{0}, {1}, {1}}};
        AmovaProject f(g, differ, 2);
        // The option is switched on and the current folder moved to the project's, so that the
        // missing file checked at the end of the loop is due to the refusal and not to the option
        // or to another folder.
        CurrentEngineBuild.writes_distance_sums = true;
        InFolder here(f.dir);
        f.run.NumPermutationsAMOVA = 100;
        const std::string place = groups ? "Amova::AMOVA_G_P_H()" : "Amova::AMOVA_1G_P_H()";
        { Amova a = f.amova(); }
        EXPECT_EQ(compare_reports(log, {{"ERROR", place, 2}}), "") << log.text();
        EXPECT_EQ(f.document().find("AMOVA design and results"), std::string::npos);
        EXPECT_EQ(f.record.df1, 0);
        EXPECT_EQ(f.record.permuted[0], 0);
        // No distance-sum file when the structure is refused.
        EXPECT_FALSE(std::filesystem::exists("nbgenecopies_forTARSEL.txt"));
    }
}

TEST(AmovaHaplotypes, NoVarianceGivesPOneInEveryTest) {
    // All distances are zero, so every sum and component is zero whatever the arrangement. The
    // total is then held at 1e-18 to keep the ratios defined. Each permuted value equals the
    // observed one, which gives a share of 1 for equal, 0 for beyond, P = 1 and no spread between
    // the blocks.
    const auto zero = [](int, int) { return 0.0; };
    for (const bool groups : {false, true}) {
        const OracleGroups g = groups ? OracleGroups{{{0, 1}, {1, 1}}, {{0, 0}, {1, 0, 1}}}
                                      : OracleGroups{{{0, 1}, {1, 1, 0}, {0, 0}}};
        AmovaProject f(g, zero, 2);
        f.run.NumPermutationsAMOVA = 12; // 15 permutations in 3 blocks
        seed_stream(-3);
        {
            Amova a = f.amova();
            EXPECT_EQ(a.num_permutations, 15);
            EXPECT_EQ(a.sigma2_total, 1e-18);
        }
        const amova_results& r = f.record;
        // The one-group design has a single test and fills slot 0; the groups design fills slots 0
        // to 2.
        for (int slot = 0; slot < (groups ? 3 : 1); ++slot) {
            EXPECT_EQ(r.p_value[slot], 1.0) << slot;
        }
        EXPECT_EQ(r.permuted[0], 15);
        EXPECT_EQ(r.permuted[1], groups ? 15 : 0);
        EXPECT_EQ(r.permuted[2], groups ? 15 : 0);
        const std::string doc = f.document();
        const std::string lines = "             P(rand. value = obs. value)  =  1.00000\n"
                                  "                                  P-value =  1.00000+-0.00000"
                                  "\n\n";
        // The test of Vc looks for smaller values, the others for larger ones. In the document the
        // less-than sign is written as an HTML entity while the greater-than sign stays plain, so
        // the expected text differs in that too.
        EXPECT_NE(doc.find("\nSignificance tests (15 permutations)\n------------------\n\n" +
                           std::string(groups ? "Vc and FST : P(rand. value &lt; obs. value)  = "
                                              : "Va and FST : P(rand. value > obs. value)  = ") +
                           " 0.00000\n" + lines),
                  std::string::npos)
            << doc;
        if (groups) {
            EXPECT_NE(doc.find("Vb and FSC : P(rand. value > obs. value)  =  0.00000\n" + lines +
                               "Va and FCT : P(rand. value > obs. value)  =  0.00000\n" + lines),
                      std::string::npos)
                << doc;
        }
        // The percentages divide by 1e-18.
        EXPECT_NE(doc.find(" Va             0.00\n"), std::string::npos) << doc;
    }
}

TEST(AmovaHaplotypes, DisjointPopulationsGiveASmallP) {
    // Ten copies of each haplotype can be split into two populations of ten in 184756 ways. About
    // 0.01 extreme arrangements are expected in 1023 permutations, and it would take 11 of them
    // (11/1023 = 0.0108) to push P over the limit of 0.01.
    const OracleGroups g = {{GeneCopies(10, 0), GeneCopies(10, 1)}};
    AmovaProject f(g, differ, 2);
    f.run.NumPermutationsAMOVA = 1000;
    seed_stream(-11);
    { Amova a = f.amova(0); }
    EXPECT_EQ(f.record.permuted[0], 1023);
    // Only the observed arrangement and its mirror (2 of 184756) reach FST 1.
    EXPECT_LT(f.record.p_value[0], 0.01);
}

TEST(AmovaHaplotypes, IndividualPermutationsKeepTheCopiesTogether) {
    // Homozygous individuals: moved whole, a population holds 0 or 2 pairs
    // of different copies; moved singly, any count.
    const OracleGroups one = {{{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}}};
    // Four individuals of each kind fill four populations of two, so the number of mixed
    // populations must be even: 0, 2 or 4. That is where the three possible values come from.
    const OracleGroups two = {{{0, 0, 0, 0}, {1, 1, 1, 1}}, {{0, 0, 1, 1}, {1, 1, 0, 0}}};
    for (const OracleGroups* g : {&one, &two}) {
        for (const bool unphased : {false, true}) {
            AmovaProject f(*g, differ, 2, unphased);
            f.run.NumPermutationsAMOVA = 100;
            // The permuted values of the one record, permutation by permutation.
            PermutedSums permuted;
            // The list is a local object that the record only points to, so it must stay alive
            // until the AMOVA has finished.
            f.record.permuted_sums = &permuted;
            seed_stream(-7);
            { Amova a = f.amova(0); }
            // Test 1 of the groups design (Vc) and the one-group test (Va)
            // move copies between populations.
            const std::vector<double>& values = permuted.sums[g->size() == 1 ? 0 : 2];
            EXPECT_EQ(static_cast<int>(values.size()), f.record.permuted[g->size() == 1 ? 0 : 2]);
            // Equal arrangements may be summed in another order and differ in the last bits.
            // Rounding to 1e-9 makes them one entry of the set, so its size counts arrangements
            // that really differ.
            std::set<double> distinct;
            for (const double v : values) {
                distinct.insert(std::round(v * 1e9) / 1e9);
            }
            // One group: 0 or 2 mixed pairs of individuals per population
            // (2 values); groups: 0, 2 or 4 mixed populations (3 values).
            const size_t whole_individuals = g->size() == 1 ? 2u : 3u;
            if (unphased) {
                EXPECT_LE(distinct.size(), whole_individuals);
            } else {
                // Moved singly, the first of two populations can hold 0 to 6 copies of haplotype
                // 0. Mirror images agree, which leaves four possible values, more than the two of
                // whole individuals.
                EXPECT_GT(distinct.size(), whole_individuals);
            }
        }
    }
}

TEST(AmovaHaplotypes, NullFilesAndHistogramsWithPrintingOff) {
    const OracleGroups g = {{{0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 1, 2}}};
    AmovaProject f(g, steps, 3);
    f.run.NumPermutationsAMOVA = 12;
    // Keeping the null distributions is independent of printing: the histogram and the files are
    // written although the results table and the significance lines are not.
    f.run.KeepNullDistrib = 1;
    seed_stream(-5);
    { Amova a = f.amova(0); }
    const std::string doc = f.document();
    EXPECT_EQ(doc.find("Significance tests"), std::string::npos);
    EXPECT_EQ(doc.find("AMOVA design and results"), std::string::npos);
    EXPECT_NE(doc.find("Histogram of variance components null distributions"), std::string::npos);
    EXPECT_NE(doc.find("                  Va                  Vb                  Vc\n"),
              std::string::npos)
        << doc;
    // Three classes for 15 permutations, each column counting all 15.
    const size_t head = doc.find("Vc\n");
    const std::vector<std::string> rows = split_lines(doc.substr(head + 3));
    for (int col = 0; col < 3; ++col) {
        int total = 0;
        for (int j = 0; j < 3; ++j) {
            // Each component takes 20 characters, 10 for the middle of the class and 10 for the
            // count, so the counts start at characters 10, 30 and 50 of a row.
            total += std::stoi(
                rows[static_cast<size_t>(j)].substr(static_cast<size_t>(20 * col + 10), 10));
        }
        EXPECT_EQ(total, 15) << col;
    }
    for (const char* ext : {".va", ".vb", ".vc"}) {
        const std::string text = read_file(f.dir.file(std::string("result") + ext));
        EXPECT_NE(text.find("Number of permutations : 15\n"), std::string::npos) << ext;
    }
    // Grouping lines in the Va file.
    EXPECT_NE(read_file(f.dir.file("result.va")).find("],["), std::string::npos);
}

TEST(AmovaHaplotypes, StopLeavesObservedValuesAndTheDrawsSoFar) {
    AmovaProject f({{{0, 0, 1}, {1, 1, 1}}}, differ, 2);
    f.run.NumPermutationsAMOVA = 100;
    // The stop is set before the run begins. The observed values are still computed, one
    // permutation out of the planned 110 is drawn and counted, progress moves once by 3, and no
    // P-value is stored.
    f.run.set_stop(1);
    settings::set_work_done(0.0);
    { Amova a = f.amova(0); }
    EXPECT_DOUBLE_EQ(f.record.fst, 0.5);
    EXPECT_EQ(f.record.p_value[0], 0.0);
    EXPECT_EQ(f.record.permuted[0], 1);
    EXPECT_EQ(settings::work_done(), 3.0);
}

TEST(AmovaHaplotypes, ProgressGrowsByThreeOrByOnePerHundredPermutations) {
    for (const bool groups : {false, true}) {
        const OracleGroups g = groups ? OracleGroups{{{0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 2}}}
                                      : OracleGroups{{{0, 0, 1}, {1, 1, 1}}};
        AmovaProject f(g, steps, 3);
        f.run.NumPermutationsAMOVA = 100; // 110: progress at 0 and 100
        settings::set_work_done(0.0);
        { Amova a = f.amova(0); }
        // Progress moves at permutations 0 and 100 of each test. One group has one test with steps
        // of 3, so 2 x 3 = 6; groups have three tests with steps of 1, so 3 x 2 x 1 = 6. Both
        // designs thus advance by the same amount.
        EXPECT_EQ(settings::work_done(), 6.0) << groups;
    }
}

TEST(AmovaHaplotypes, TooManyPermutationsIsAnErrorNotAMemoryFailure) {
    CapturedLog log;
    AmovaProject f({{{0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 1, 2}}}, steps, 3);
    // The largest int cannot be rounded up to whole blocks without overflow. The plan is refused
    // before the tests, but after the observed values have reached the record.
    f.run.NumPermutationsAMOVA = 2147483647;
    { Amova a = f.amova(0); }
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Amova::AMOVA_G_P_H()", 3}}), "") << log.text();
    EXPECT_EQ(f.record.amova_type, 3);
    EXPECT_EQ(f.record.df1, 1); // the observed values are kept
}

TEST(AmovaHaplotypes, MissingNullFileNameSkipsOnlyTheFile) {
    CapturedLog log;
    AmovaProject f({{{0, 0, 1}, {1, 1, 1}}}, differ, 2);
    f.run.TaskNumber = 0; // set up only: no file names are prepared
    // The AMOVA is not run here: the test sets the state that conclude_test() needs by hand. The
    // number of permutations must agree with the plan, where 4 requested become 6 in 2 blocks of
    // 3.
    Amova a = f.idle_amova();
    a.initialize();
    a.print_output = 1;
    a.num_permutations = 6;
    f.run.KeepNullDistrib = 1;
    const PermutationPlan plan = plan_permutations(4);
    ComponentTest t(1, plan, 0.0, TestSide::Above);
    for (int r = 0; r < plan.count; ++r) {
        // Even permutations lie beyond 0 and fall into block 0, odd ones do not and fall into
        // block 1. Three of 6 give P = 0.5, and the blocks at 1 and 0 give the deviation 0.5. The
        // component index 1 selects slot 1 of the record.
        t.values.push_back(r % 2 == 0 ? 1.0 : -1.0);
        t.tally.add(r, t.values.back());
    }
    a.conclude_test(t, {"Amova::AMOVA_G_P_H()", "Vb and FSC : ", 1}, std::clock(), true, nullptr);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Amova::AMOVA_G_P_H()", 5}}), "");
    EXPECT_DOUBLE_EQ(f.record.p_value[1], 0.5);
    EXPECT_NE(f.document().find("                                  P-value =  0.50000+-0.50000"),
              std::string::npos);
}

TEST(AmovaHaplotypes, RecessiveCasesOnlyStoreTheirCode) {
    for (const bool groups : {false, true}) {
        const OracleGroups g =
            groups ? OracleGroups{{{0, 1}, {1, 1}}, {{0, 0}}} : OracleGroups{{{0, 1}, {1, 1}}};
        AmovaProject f(g, differ, 2, true);
        f.run.RecessiveAllelesEM = 1;
        f.run.NumPermutationsAMOVA = 100;
        // A value other than zero is planted so that the reset can be seen; with a fresh record
        // the check below would prove nothing.
        f.record.fst = 0.3;
        { Amova a = f.amova(); }
        EXPECT_EQ(f.record.amova_type, groups ? 8 : 9);
        EXPECT_EQ(f.record.fst, 0.0); // the constructor's reset
        EXPECT_EQ(f.record.permuted[0], 0);
        EXPECT_EQ(f.document().find("AMOVA design and results"), std::string::npos);
    }
}

TEST(AmovaHaplotypes, AnchorOfASectionCleansTheRunIdentifier) {
    for (const bool xml : {false, true}) {
        AmovaFixture f;
        // The identifier holds each kind of character that is changed: the space and the tab are
        // dropped, while the colon, the slash and the backslash become underscores.
        f.run.set_run_id("my run\t1:a/b\\c");
        // The output form is a global switch. It is put back right after the call so that later
        // tests find it as it was.
        const bool saved = xmlOutput;
        xmlOutput = xml;
        Amova::print_amova_anchor(2, f.run, "POP_AMOVA_FIS", "FIS per pop");
        xmlOutput = saved;
        const std::string anchor = "myrun1_a_b_c_amova_POP_AMOVA_FIS";
        const std::string doc = f.document();
        EXPECT_NE(doc.find(anchor), std::string::npos) << doc;
        // The XML form closes the data element around the anchor.
        EXPECT_EQ(doc.rfind("<A NAME=\"" + anchor + "\"></A>", 0) == 0, !xml) << doc;
        const std::string menu = read_file(f.dir.file("result.js"));
        EXPECT_NE(menu.find("FIS per pop"), std::string::npos) << menu;
        EXPECT_NE(menu.find("result.htm#" + anchor), std::string::npos) << menu;
    }
}
