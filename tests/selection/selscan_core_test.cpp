/*
 * Checks the calculations and file reading behind a selection scan against small inputs whose
 * results can be worked out by hand. The first tests go from a target heterozygosity to theta per
 * deme; the next ones cover heterozygosities, weighted means, P-values from simulated loci and
 * counts by significance level. The last ones read a null distribution and a parameter file from
 * string streams and merge the groups of a structure. Tests driven by a table name the current
 * case through SCOPED_TRACE, so a failure points to its row. No state passes between tests.
 */
#include "selection/selscan_core.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/limits.h"
#include "population/popbase.h"
#include "samples/struct.h"

namespace {

MY_TArrayAsVector<double> values(std::initializer_list<double> list) {
    MY_TArrayAsVector<double> v(10, 10);
    for (double x : list) {
        v.Add(x);
    }
    return v;
}

// The formula depends on the data type. STANDARD and FREQUENCY share 1 / (1 - H) - 1, while
// MICROSAT squares 1 - H. DNA and RFLP divide by 1 - 2H, which reaches 0 at H 0.5, so their
// heterozygosity has to stay below one half.
TEST(SelScanCore, ThetaFromTargetHeterozygosity) {
    struct Case {
        TDataType type;
        double H;
        double theta;
    };
    // Worked by hand from the mutation model of each data type.
    const Case cases[] = {
        {MICROSAT, 0.5, 1.5},  // (1 / 0.25 - 1) / 2
        {MICROSAT, 0.0, 0.0},  //
        {DNA, 0.25, 0.5},      // 0.25 / (1 - 0.5)
        {RFLP, 0.4, 2.0},      // 0.4 / 0.2
        {STANDARD, 0.5, 1.0},  // 1 / 0.5 - 1
        {FREQUENCY, 0.75, 3.0} // 1 / 0.25 - 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " H " << c.H);
        EXPECT_NEAR(selscanThetaFromHet(c.type, c.H), c.theta, 1e-12);
    }
}

// The bound is (1 - FST) / FST, cut off at 1: FST 0.8 gives 0.2 / 0.8 = 0.25, while FST 0.2 would
// give 4 and is held at 1. At 0 or below the result is 0, so there is no division by zero.
TEST(SelScanCore, LargestThetaPerDemeIsAtMostOne) {
    const std::pair<double, double> cases[] = {{0.5, 1.0}, {0.8, 0.25}, {0.2, 1.0},
                                               {1.0, 0.0}, {0.0, 0.0},  {-0.1, 0.0}};
    for (const auto& [fst, largest] : cases) {
        SCOPED_TRACE(fst);
        EXPECT_NEAR(selscanLargestThetaPerDeme(fst), largest, 1e-12);
    }
}

TEST(SelScanCore, ThetaPerDemeIsDividedAndBounded) {
    // Microsatellite H 0.5: theta 1.5 over 20 demes.
    EXPECT_NEAR(selscanThetaPerDeme(MICROSAT, 0.5, 20, 1.0), 0.075, 1e-12);
    // Above the largest theta per deme: 0.95 x the largest.
    EXPECT_NEAR(selscanThetaPerDeme(MICROSAT, 0.5, 20, 0.05), 0.0475, 1e-12);
    // A target mean FST of 0 or below makes every theta 0.
    EXPECT_EQ(selscanThetaPerDeme(STANDARD, 0.5, 10, selscanLargestThetaPerDeme(0.0)), 0.0);
}

// u1 places the value between low and high. For DNA and RFLP the upper bound is first lowered to
// 0.5, and u2 matters only if the result is still too large. With low 0.6 the RFLP range runs
// backwards, 0.6 - 0.1 x 0.2 = 0.58, which leads to the second draw between 0.45 and 0.5.
TEST(SelScanCore, TargetHeterozygosityOfOneSnpLociStaysBelowOneHalf) {
    struct Case {
        TDataType type;
        double low, high, u1, u2, H;
    };
    const Case cases[] = {
        {MICROSAT, 0.1, 0.8, 0.5, 0.9, 0.45}, // 0.1 + 0.7 x 0.5
        {DNA, 0.1, 0.8, 0.5, 0.9, 0.3},       // bound lowered to 0.5
        {RFLP, 0.6, 0.8, 0.2, 0.4, 0.47},     // 0.58 drawn again: 0.45 + 0.05 x 0.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " u1 " << c.u1);
        EXPECT_NEAR(selscanTargetHet(c.type, c.low, c.high, c.u1, c.u2), c.H, 1e-12);
    }
}

// Computes H / (1 - FST), so 0.3 / 0.75 = 0.4. FST 1 would divide by zero and a left-out locus has
// no usable FST; both give 1.
TEST(SelScanCore, HeterozygosityBetweenPopulations) {
    EXPECT_NEAR(selscanHetBetweenPops(0.3, 0.25), 0.4, 1e-12);
    EXPECT_EQ(selscanHetBetweenPops(0.3, 1.0), 1.0);
    EXPECT_EQ(selscanHetBetweenPops(0.3, SELSCAN_LEFT_OUT), 1.0);
    EXPECT_NEAR(selscanHetBetweenPops(0.3, 0.0), 0.3, 1e-12);
}

TEST(SelScanCore, HetWPIsWeightedByGeneCopies) {
    // Samples of 40, 20 and 0 gene copies with heterozygosities 0.5, 0.8 and
    // 0.3: (40 x 0.5 + 20 x 0.8) / 60 = 0.6; the empty sample weighs nothing.
    EXPECT_NEAR(selscanHetWP({40, 20, 0}, {0.5, 0.8, 0.3}), 0.6, 1e-12);
    // With no gene copies at all, or no samples, the total weight is 0 and the result is 0 instead
    // of a NaN from 0 / 0.
    EXPECT_EQ(selscanHetWP({0, 0}, {0.5, 0.8}), 0.0);
    EXPECT_EQ(selscanHetWP({}, {}), 0.0);
}

// The second argument decides which loci enter the sum of weights, and the first supplies the
// values to average. The third locus has an FCT of 0.2 but adds nothing, because its FST is left
// out. The second has no FCT, yet its 0.25 still counts in the divisor.
TEST(SelScanCore, TargetMeansSkipLeftOutLoci) {
    const std::vector<double> fst{0.1, 0.3, SELSCAN_LEFT_OUT};
    const std::vector<double> fct{0.05, SELSCAN_LEFT_OUT, 0.2};
    const std::vector<double> het{0.5, 0.25, 1.0};
    // (0.1 x 0.5 + 0.3 x 0.25) / 0.75
    EXPECT_NEAR(selscanTargetMean(fst, fst, het), 0.125 / 0.75, 1e-12);
    // FCT: only the first locus adds, over the same sum of Het. BP.
    EXPECT_NEAR(selscanTargetMean(fct, fst, het), 0.025 / 0.75, 1e-12);
    // A weight sum of 0 gives a mean of 0, not a division by zero.
    EXPECT_EQ(selscanTargetMean({0.2}, {0.2}, {0.0}), 0.0);
}

// A P-value uses only simulated loci whose heterozygosity is near het_bp, and the FST bandwidth is
// 0.025, so 0.5125 lies half a bandwidth above 0.5. At het_bp 0.46 only the locus at 0.5 is near
// enough. A tail of 0 becomes the smallest P-value while het_bp is at most the largest simulated
// heterozygosity; beyond it the value is uncomputed.
TEST(SelScanCore, PValueRules) {
    // One simulated locus at H 0.5, FST 0.5, and one at H 0.55, FST 0.5.
    const MY_TArrayAsVector<double> H = values({0.5, 0.55});
    const MY_TArrayAsVector<double> F = values({0.5, 0.5});
    const double largest = 0.55;
    struct Case {
        const char* what;
        double observed, het_bp, p;
    };
    // The kernel tail at half a bandwidth above a single point is
    // 1 - G(0.5) with G(z) = 0.5 + 0.75 (z - z^3 / 3): 0.15625.
    const Case cases[] = {
        {"half a bandwidth above the only neighbour", 0.5125, 0.46, 0.15625},
        {"Het. BP 0 is not computed", 0.5, 0.0, CANNOT_BE_COMPUTED},
        {"no neighbour below the range", 0.5, 0.2, SELSCAN_UNCOMPUTED_P},
        {"no neighbour above the range", 0.5, 0.7, SELSCAN_UNCOMPUTED_P},
        {"tail 0 inside the range", 0.9, 0.52, SELSCAN_SMALLEST_P},
        {"tail 0 above the largest heterozygosity", 0.9, 0.56, SELSCAN_UNCOMPUTED_P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(selscanPValue(c.observed, c.het_bp, H, F, largest), c.p, 1e-6);
    }
}

// The mean picks the side, and the P-value picks the levels. Counts are cumulative: 0.004 misses
// the strictest of the five levels but counts at the four looser ones, and 0.001 counts at all
// five.
TEST(SelScanCore, CountersOfSignificantLoci) {
    struct Case {
        const char* what;
        double observed, p, het_bp;
        bool tested;
        std::array<int, 5> lower, upper;
    };
    const double mean = 0.1;
    const Case cases[] = {
        {"above the mean", 0.3, 0.004, 0.5, true, {0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}},
        {"below the mean", 0.05, 0.001, 0.5, true, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {"at a level", 0.3, 0.025, 0.5, true, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}},
        {"equal to the mean", 0.1, 0.001, 0.5, true, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"not significant", 0.3, 0.5, 0.5, true, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"uncomputed", 0.3, SELSCAN_UNCOMPUTED_P, 0.5, false, {}, {}},
        {"left out", SELSCAN_LEFT_OUT, 0.001, 0.5, false, {}, {}},
        {"Het. BP 0", 0.3, CANNOT_BE_COMPUTED, 0.0, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelscanCounters counters;
        EXPECT_EQ(counters.count(c.observed, mean, c.p, c.het_bp), c.tested);
        EXPECT_EQ(counters.lower, c.lower);
        EXPECT_EQ(counters.upper, c.upper);
    }
}

// The first line is skipped as a heading. Heterozygosity between populations is the third column
// in the finite layout and the fifth in the hierarchical one, and NA is accepted as target
// heterozygosity. An empty distribution has a smallest value of 10000 and a largest of -10, so the
// first point replaces both.
TEST(SelScanCore, ReaderOfPreSimulatedNullDistribution) {
    struct Case {
        const char* what;
        bool hierarchical;
        const char* text;
        int points;
        double smallest, largest;
    };
    const Case cases[] = {
        {"trailing empty line", false,
         "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\n"
         "0.1\t0.3\t0.35\t0.3\t4\n0.2\t0.4\t0.45\t0.4\t2\n\n",
         2, 0.35, 0.45},
        {"NA as target heterozygosity", false,
         "head\n0.1\tNA\t0.25\t0.2\t1\n0.05\tNA\t0.3\t0.28\t-1\n", 2, 0.25, 0.3},
        {"a bad line ends the reading", false, "head\n0.1\t0.3\t0.35\n0.1\tx\t0.3\n0.2\t0.4\t0.5\n",
         1, 0.35, 0.35},
        {"hierarchical layout", true, "head\n0.3\t0.2\t0.12\tNA\t0.6\t0.4\t1\n", 1, 0.6, 0.6},
        {"hierarchical line too short", true, "head\n0.3\t0.2\t0.12\t0.5\t0.6\n", 0, 10000.0,
         -10.0},
        {"header only", false, "head\n", 0, 10000.0, -10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        SelscanNullDistribution null_dist(2);
        EXPECT_EQ(selscanReadNullDistribution(in, c.hierarchical, null_dist), c.points);
        EXPECT_EQ(null_dist.points(), c.points);
        EXPECT_EQ(null_dist.smallest_het, c.smallest);
        EXPECT_EQ(null_dist.largest_het, c.largest);
    }
    // Uses different numbers in each column to show which ones are stored: FST from the first, FCT
    // from the third, heterozygosity from the fifth.
    std::istringstream hier("head\n0.3\t0.2\t0.12\tNA\t0.6\t0.4\t1\n");
    SelscanNullDistribution null_dist;
    ASSERT_EQ(selscanReadNullDistribution(hier, true, null_dist), 1);
    EXPECT_EQ(null_dist.fst[0], 0.3);
    EXPECT_EQ(null_dist.fct[0], 0.12);
    EXPECT_EQ(null_dist.het[0], 0.6);
}

TEST(SelScanCore, ParameterFileOfTheFileGenerationMode) {
    // The first value is on the third line; after it, heading and value lines alternate. The same
    // params object goes through all three reads, so the order of the calls matters for the last
    // check.
    std::istringstream good("cycles\n\n3\nloci\n50\ngroups\n2\ndemes\n10\nFSC\n0.1\nFCT\n0.05\n");
    SelscanSimParams params;
    ASSERT_TRUE(selscanReadSimParams(good, params));
    EXPECT_EQ(params.cycles, 3);
    EXPECT_EQ(params.loci_per_file, 50);
    EXPECT_EQ(params.groups, 2);
    EXPECT_EQ(params.demes_per_group, 10);
    // 1 - 0.95 x 0.9
    EXPECT_NEAR(params.target_fst(), 0.145, 1e-12);
    EXPECT_EQ(selscanSimProjectName("data/proj", 2), "data/proj_sim2.vxp");

    std::istringstream short_file("cycles\n\n3\nloci\n50\n");
    EXPECT_FALSE(selscanReadSimParams(short_file, params));
    // The first value cannot be read as a number although the rest can, so the whole file is
    // refused and cycles keeps the 3 from the good file.
    std::istringstream bad("a\nb\nthree\nd\n50\nf\n2\nh\n10\nj\n0.1\nl\n0.05\n");
    EXPECT_FALSE(selscanReadSimParams(bad, params));
    EXPECT_EQ(params.cycles, 3); // a refused file changes nothing
}

TEST(SelScanCore, FiniteModelRegroupsTheStructureIntoItsFirstGroup) {
    // Owns the populations, while the groups hold plain pointers to them. It is declared before
    // the structure and so outlives it.
    std::vector<std::unique_ptr<Population>> pops;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        pops.push_back(std::make_unique<Population>(my_string(name)));
    }
    Structure s;
    s.nb_groups = 3;
    s.groups.resize(3);
    s.groups[0].Add(pops[0].get());
    s.groups[1].Add(pops[1].get());
    s.groups[1].Add(pops[2].get());
    s.groups[2].Add(pops[3].get());
    s.groups[2].Add(pops[4].get());
    // The group count, sizes and total are set by hand and must agree with what was added to the
    // groups above.
    s.group_sizes = {1, 2, 2};
    s.nb_grouped_samples = 5;
    selscanRegroupIntoOne(s);
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_EQ(s.nb_groups, 1);
    EXPECT_EQ(s.group_sizes, std::vector<int>{5});
    // Each later group's samples from its last to its first.
    const char* order[] = {"a", "c", "b", "e", "d"};
    ASSERT_EQ(s.groups[0].GetItemsInContainer(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s.groups[0][k]->sample_name, my_string(order[k])) << k;
    }
}

} // namespace
