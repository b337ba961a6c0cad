/*
 * Checks how recorded individuals are tallied into distinct phase configurations, and how one of
 * these is drawn at random. Recording order matters: a new configuration takes the next index,
 * while a later equal one raises the existing count. Sorting reorders by falling count, so indices
 * read before it no longer hold afterwards.
 */
#include "phase/gp_gibbs_configurations.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/gibbs_data.h"

namespace {

constexpr int M = GIBBS_MISSING_ALLELE;

std::vector<int> entries(const int* a, int n) {
    return std::vector<int>(a, a + n);
}

TEST(GibbsConfigurations, CountsDistinctConfigurationsInOrderOfAppearance) {
    const TGenotIndividual a = make_individual({1, 2, 1}, {2, 1, 2});
    const TGenotIndividual a_exchanged = make_individual({2, 1, 2}, {1, 2, 1});
    const TGenotIndividual b = make_individual({1, 1, 1}, {2, 2, 2});
    const TGenotIndividual c = make_individual({1, 1, 2}, {2, 2, 1});
    TPhaseConfigurations list;
    // Indices follow first appearance: a is 0, b is 1 and c is 2.
    for (const TGenotIndividual* ind : {&a, &b, &a_exchanged, &c, &b, &b}) {
        list.record(*ind);
    }
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.count(0), 2); // a, and a with its gametes exchanged
    EXPECT_EQ(list.count(1), 3);
    EXPECT_EQ(list.count(2), 1);
    EXPECT_EQ(entries(list.alleles(1, 0), 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(entries(list.alleles(1, 1), 3), (std::vector<int>{2, 2, 2}));

    // Counts 2, 3, 1 become 3, 2, 1, so b moves from index 1 to 0.
    list.sort();
    EXPECT_EQ(list.count(0), 3);
    EXPECT_EQ(list.count(1), 2);
    EXPECT_EQ(list.count(2), 1);
    EXPECT_EQ(entries(list.alleles(0, 0), 3), (std::vector<int>{1, 1, 1}));
    // The configuration as a whole individual, with its count.
    const TGenotIndividual best = list.individual(0, a);
    EXPECT_TRUE(best == b);
    EXPECT_EQ(best.count(), 3);
}

TEST(GibbsConfigurations, AmongEqualCountsTheFirstLeads) {
    const TGenotIndividual a = make_individual({1, 2}, {2, 1});
    const TGenotIndividual b = make_individual({1, 1}, {2, 2});
    TPhaseConfigurations list;
    // Both end at 2, but a gets there first, so the tie must go by first appearance, not by which
    // count filled up earlier.
    for (const TGenotIndividual* ind : {&b, &a, &a, &b}) {
        list.record(*ind);
    }
    list.sort();
    EXPECT_EQ(entries(list.alleles(0, 0), 2), (std::vector<int>{1, 1}));
}

TEST(GibbsConfigurations, MissingAllelesAreSkippedAsTheListedOneLacksThem) {
    // The listed configuration lacks locus 1: a later one that differs only
    // there is the same configuration.
    TPhaseConfigurations list;
    list.record(make_individual({1, M, 1}, {2, 1, 2}));
    list.record(make_individual({1, 2, 1}, {2, 1, 2}));
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.count(0), 2);
}

TEST(GibbsConfigurations, RandomPhaseDrawsByCountOverN) {
    const TGenotIndividual once = make_individual({1, 2}, {2, 1});
    const TGenotIndividual thrice = make_individual({1, 1}, {2, 2});
    TPhaseConfigurations list; // counts 1 and 3
    for (const TGenotIndividual* ind : {&once, &thrice, &thrice, &thrice}) {
        list.record(*ind);
    }
    TPhaseConfigurations sparse; // counts 1 and 2
    for (const TGenotIndividual* ind : {&once, &thrice, &thrice}) {
        sparse.record(*ind);
    }
    std::set<int> drawn;
    for (long seed = 1; seed <= 20; ++seed) {
        // Takes the seed's first uniform number in advance; reseeding before each call makes
        // getRandomPhase use that same number.
        const double u = record_draws(-seed, 1)[0];
        // Shares 1/4 and 3/4 of n = 4.
        seed_stream(-seed);
        const int k = getRandomPhase(list, 4);
        EXPECT_EQ(k, u <= 0.25 ? 0 : 1) << "u = " << u;
        drawn.insert(k);
        // Shares 1/10 and 2/10: beyond 3/10 the draw falls back to the first.
        seed_stream(-seed);
        // For example, u = 0.2 lies past 0.1 but within 0.3 and gives 1, while u = 0.7 exceeds
        // both and gives 0.
        EXPECT_EQ(getRandomPhase(sparse, 10), u > 0.1 && u <= 0.3 ? 1 : 0) << "u = " << u;
    }
    // Ensures the twenty seeds reached both outcomes, so neither side of the 0.25 threshold went
    // untested.
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
}

} // namespace
