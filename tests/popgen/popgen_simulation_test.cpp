#include "popgen/popgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/genealogy_trees.h"
#include "support/mismatch_sample.h"
#include "support/reports.h"

namespace {

using SampleSimulation = FreshHitCounts;

TEST_F(SampleSimulation, HitCountsAreMadeForTheFirstSitesAndAnotherSiteCountIsRefused) {
    CapturedLog log;
    MismatchSample sample({1}, 0, 12);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(12), 1);

    // The first simulation creates one count per site; they add up to the
    // mutations placed.
    EXPECT_EQ(sample.simulate_sample(4.0, 30, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33), 1);
    ASSERT_EQ(TNode::hits.GetItemsInContainer(), 30);
    ASSERT_EQ(sample.fast_build_tree(), 1);
    const int placed =
        sample.sprinkle_mutations(4.0, 30, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33);
    long hits = 0;
    for (int s = 0; s < 30; ++s) {
        hits += TNode::hits[s];
    }
    EXPECT_GT(placed, 0);
    EXPECT_EQ(hits, placed);
    EXPECT_EQ(compare_reports(log, {}), "");

    // Another number of sites is refused while the counts stand: no
    // mutation, warning 177, and the simulations say that no data set was made.
    EXPECT_EQ(sample.sprinkle_mutations(4.0, 20, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33), 0);
    EXPECT_EQ(sample.simulate_sample(4.0, 20, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33), 0);
    EXPECT_EQ(sample.simulate_sample_exp(4.0, 20, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33, 0.5,
                                         0.1, 1000),
              0);
    EXPECT_EQ(sample.simulate_range_exp(4.0, 20, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33, 0.5,
                                        1.0, 1000),
              0);
    const ExpectedReport refused{"WARNING", "PopGenetics::sprinkle_mutations()", 177};
    EXPECT_EQ(compare_reports(log, {refused, refused, refused, refused}), "");

    // Emptied, the counts are made again for the new number of sites.
    TNode::hits.Flush();
    EXPECT_EQ(sample.simulate_sample(4.0, 20, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33), 1);
    EXPECT_EQ(TNode::hits.GetItemsInContainer(), 20);
}

TEST_F(SampleSimulation, NothingIsDrawnOnATreeNotAllocatedForTheSampleSize) {
    MismatchSample sample({1}, 0, 10);
    EXPECT_EQ(sample.fast_build_tree(), 0);
    EXPECT_EQ(sample.simulate_sample(4.0, 30, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33), 0);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(8), 1);
    EXPECT_EQ(sample.build_tree_fast_one_pop(0.5, 0.1, 1000), 0);
    EXPECT_EQ(sample.build_tree_fast_range_exp(0.5, 1.0, 1000), 0);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(10), 1);
    EXPECT_EQ(sample.build_tree_fast_range_exp(0.5, 1.0, 1000), 1);
}

TEST_F(SampleSimulation, TreeBuildersScaleToGenerations) {
    // The same draws with and without the scaling: every age is multiplied.
    MismatchSample sample({1}, 0, 6);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(6), 1);
    const auto ages = [&] {
        std::vector<double> t;
        for (int i = 6; i < 11; ++i) {
            t.push_back(sample.getGeneTree()[i]->time);
        }
        return t;
    };
    seed_stream(-5);
    ASSERT_EQ(sample.build_tree_fast_one_pop(0.3, 2.0, 1), 1);
    const std::vector<double> unit = ages();
    seed_stream(-5);
    ASSERT_EQ(sample.build_tree_fast_one_pop(0.3, 2.0, 1000), 1);
    const std::vector<double> scaled = ages();
    for (size_t k = 0; k < unit.size(); ++k) {
        EXPECT_NEAR(scaled[k], unit[k] * 1000.0, 1e-9 * scaled[k]);
    }
}

TEST_F(SampleSimulation, ASampleWithLeavesEmptiesTheHitCountsWhenItGoes) {
    {
        MismatchSample without_tree({1}, 0, 5);
        prepare_hits(7);
    }
    EXPECT_EQ(TNode::hits.GetItemsInContainer(), 7);
    {
        MismatchSample with_tree({1}, 0, 5);
        ASSERT_EQ(with_tree.getGeneTree().allocate_tree(5), 1);
    }
    EXPECT_EQ(TNode::hits.GetItemsInContainer(), 0);
}

TEST_F(SampleSimulation, SiteRatesAreDrawnForAShapeAndKeptWithout) {
    MismatchSample sample({1}, 0, 8);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(8), 1);
    // Shape -1 with rate 1 on every site: equal rates.
    ASSERT_EQ(sample.simulate_sample(2.0, 40, MUT_INFINITE_ALLELES, -1.0, 1.0, 1.0, 0.33), 1);
    ASSERT_EQ(TNode::mut_rates.size(), 40);
    for (int s = 0; s < 40; ++s) {
        EXPECT_NEAR(TNode::mut_rates[s], 1.0 / 40.0, 1e-15);
    }
    // A gamma shape draws unequal rates; shape 0 then leaves them as they are.
    TNode::hits.Flush();
    ASSERT_EQ(sample.simulate_sample(2.0, 40, MUT_INFINITE_ALLELES, 0.5, 1.0, 1.0, 0.33), 1);
    std::vector<double> drawn;
    for (int s = 0; s < 40; ++s) {
        drawn.push_back(TNode::mut_rates[s]);
    }
    EXPECT_NE(drawn[0], drawn[1]);
    TNode::hits.Flush();
    ASSERT_EQ(sample.simulate_sample(2.0, 40, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33), 1);
    for (int s = 0; s < 40; ++s) {
        EXPECT_EQ(TNode::mut_rates[s], drawn[static_cast<size_t>(s)]);
    }
}

} // namespace
