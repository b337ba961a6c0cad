#include "popgen/popgen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/hapldb.h"
#include "runenv/settings.h"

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

TEST_F(SampleSimulation, AStopReadInAnyLoopOfASimulationEndsItWithoutADataSet) {
    // 70,000 gene copies: the draw of the genealogy, the change of its ages and the placement of
    // its mutations each reach a read of the stop. A stop found at any read of a simulation ends
    // it without a data set; the same simulation with the run going on makes one.
    const int n = 70000;
    MismatchSample sample({1}, 0, n);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(n), 1);
    struct Row {
        const char* what;
        int (*simulate)(PopGenetics& s, const settings* run);
    };
    const Row rows[] = {
        {"constant size",
         [](PopGenetics& s, const settings* run) {
             return s.simulate_sample(0.5, 30, MUT_DNA, 0.0, 1.0, 1.0, 0.33, run);
         }},
        {"sudden expansion",
         [](PopGenetics& s, const settings* run) {
             return s.simulate_sample_exp(1e-4, 30, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33, 0.5,
                                          0.1, 1000, run);
         }},
        {"range expansion",
         [](PopGenetics& s, const settings* run) {
             return s.simulate_range_exp(1e-4, 30, MUT_INFINITE_ALLELES, 0.0, 1.0, 1.0, 0.33, 0.5,
                                         1.0, 1000, run);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        settings going_on;
        going_on.stop_from_read(0);
        ASSERT_EQ(r.simulate(sample, &going_on), 1);
        // At least the draw of the genealogy (its ages, then its joins) and the placement of
        // the mutations on its 2n - 1 nodes.
        const long reads = going_on.stops_read();
        EXPECT_GE(reads, 4);
        for (long k = 1; k <= reads; ++k) {
            settings stopped;
            stopped.stop_from_read(k);
            EXPECT_EQ(r.simulate(sample, &stopped), 0) << "stop at read " << k;
        }
        TNode::hits.Flush();
    }

    // The leaves of a data set are read with the stop read among them: a stop leaves the sample
    // unread, without a report.
    CapturedLog log;
    settings stopped;
    stopped.set_stop(1);
    PopGenetics x;
    Haplo_DB definitions;
    EXPECT_EQ(
        x.read_simulated_sample(sample.getGeneTree(), definitions, MUT_INFINITE_ALLELES, &stopped),
        0);
    EXPECT_EQ(compare_reports(log, {}), "");
    settings going_on;
    PopGenetics y;
    EXPECT_EQ(
        y.read_simulated_sample(sample.getGeneTree(), definitions, MUT_INFINITE_ALLELES, &going_on),
        1);
    EXPECT_EQ(y.sample_size, static_cast<double>(n));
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

// ---- Reading a simulated sample from the leaves ----

namespace {

// Gives every node of the tree `sites` sites holding the leaf's states
// (internal nodes all 0), as a placement of mutations leaves them.
void set_leaf_states(TTree& tree, const std::vector<std::vector<int>>& leaves) {
    const int n = static_cast<int>(leaves.size());
    const int sites = static_cast<int>(leaves[0].size());
    for (int i = 0; i < 2 * n - 1; ++i) {
        TNode& node = *tree[i];
        node.sequence = std::make_unique<myVectInt>(sites);
        node.seq_length = sites;
        for (int s = 0; s < sites; ++s) {
            (*node.sequence)[s] =
                i < n ? leaves[static_cast<size_t>(i)][static_cast<size_t>(s)] : 0;
        }
    }
}

struct ReadEntry {
    std::string name;
    int count;
    std::string text;
};

std::vector<ReadEntry> entries_of(const PopGenetics& sample) {
    std::vector<ReadEntry> out;
    for (const PHaploDef* e : sample.haplo_entries) {
        out.push_back({e->name().c_str(), e->count(), e->definition()->allele_text().c_str()});
    }
    return out;
}

} // namespace

TEST_F(SampleSimulation, LeafClassesBecomeHaplotypesNamedAfterTheirFirstLeaf) {
    MismatchSample source({1}, 0, 6);
    ASSERT_EQ(source.getGeneTree().allocate_tree(6), 1);
    // Leaves 0, 3 and 5 alike; 1 and 2 alike; 4 alone; a state outside 0..3.
    set_leaf_states(source.getGeneTree(),
                    {{0, 1, 2}, {3, 1, 0}, {3, 1, 0}, {0, 1, 2}, {7, 0, 1}, {0, 1, 2}});
    struct Case {
        Mut_Type model;
        std::vector<ReadEntry> expected;
    };
    const std::vector<Case> cases = {
        {MUT_DNA, {{"1", 3, "AGC"}, {"2", 2, "TGA"}, {"5", 1, "AAG"}}},
        {MUT_TWO_STATE, {{"1", 3, "010"}, {"2", 2, "010"}, {"5", 1, "001"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        PopGenetics x;
        Haplo_DB definitions;
        ASSERT_EQ(x.read_simulated_sample(source.getGeneTree(), definitions, c.model), 1);
        EXPECT_EQ(x.sample_size, 6.0);
        EXPECT_EQ(x.nb_haplo_entries, 3);
        const std::vector<ReadEntry> got = entries_of(x);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].name) << i;
            EXPECT_EQ(got[i].count, c.expected[i].count) << i;
            EXPECT_EQ(got[i].text, c.expected[i].text) << i;
        }
        // The definitions belong to the caller's list.
        EXPECT_EQ(definitions.size(), 3);
        EXPECT_EQ(definitions[2], x.haplo_entries[2]->definition());
    }
}

TEST_F(SampleSimulation, WithoutMutationsEveryLeafIsHaplotypeOne) {
    MismatchSample source({1}, 0, 8);
    ASSERT_EQ(source.getGeneTree().allocate_tree(8), 1);
    PopGenetics never;
    Haplo_DB none;
    // A tree that never received mutations leaves the sample empty.
    EXPECT_EQ(never.read_simulated_sample(source.getGeneTree(), none, MUT_DNA), 1);
    EXPECT_EQ(never.haplo_entries.GetItemsInContainer(), 0);

    ASSERT_EQ(source.simulate_sample(0.0, 5, MUT_DNA, 0.0, 1.0, 1.0, 0.33), 1);
    EXPECT_EQ(source._numMutations, 0);
    PopGenetics x;
    Haplo_DB definitions;
    ASSERT_EQ(x.read_simulated_sample(source.getGeneTree(), definitions, MUT_DNA), 1);
    ASSERT_EQ(x.haplo_entries.GetItemsInContainer(), 1);
    EXPECT_EQ(std::string(x.haplo_entries[0]->name().c_str()), "1");
    EXPECT_EQ(x.haplo_entries[0]->count(), 8);
    EXPECT_EQ(x.nb_haplo_entries, 1);
}

// Samples of n = 20 simulated at rate theta / 2 (theta = 5) on 10000 sites:
// the means over 2000 replicates of the segregating sites, the mean number
// of pairwise differences and the number of haplotypes lie within 3
// standard errors of their expectations under the coalescent (Watterson
// 1975; Tajima 1983; Ewens 1972), and about a third of the segregating
// sites differ by a transition.
TEST_F(SampleSimulation, SimulatedSamplesMatchTheCoalescentExpectations) {
    constexpr int n = 20;
    constexpr double theta = 5.0;
    constexpr int sites = 10000;
    constexpr int replicates = 2000;
    MismatchSample source({1}, 0, n);
    ASSERT_EQ(source.getGeneTree().allocate_tree(n), 1);
    double a1 = 0.0;
    double a2 = 0.0;
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    double expected_k = 0.0;
    double variance_k = 0.0;
    for (int i = 0; i < n; ++i) {
        expected_k += theta / (theta + i);
        variance_k += theta * i / ((theta + i) * (theta + i));
    }
    const double variance_s = theta * a1 + theta * theta * a2;
    const double variance_pi = (n + 1) * theta / (3.0 * (n - 1)) +
                               2.0 * (n * n + n + 3) * theta * theta / (9.0 * n * (n - 1));

    double sum_s = 0.0;
    double sum_pi = 0.0;
    double sum_k = 0.0;
    long segregating = 0;
    long transitions = 0;
    for (int r = 0; r < replicates; ++r) {
        ASSERT_EQ(source.simulate_sample(theta / 2.0, sites, MUT_DNA, 0.0, 1.0, 1.0, 0.33), 1);
        PopGenetics x;
        Haplo_DB definitions;
        ASSERT_EQ(x.read_simulated_sample(source.getGeneTree(), definitions, MUT_DNA), 1);
        sum_k += x.nb_haplo_entries;
        // Per site: the copies of each nucleotide.
        std::vector<std::array<int, 4>> copies(sites, std::array<int, 4>{0, 0, 0, 0});
        for (const PHaploDef* e : x.haplo_entries) {
            const my_string& text = e->definition()->allele_text();
            for (int s = 0; s < sites; ++s) {
                const char c = text[s];
                const int state = c == 'A' ? 0 : c == 'G' ? 1 : c == 'C' ? 2 : 3;
                copies[static_cast<size_t>(s)][static_cast<size_t>(state)] += e->count();
            }
        }
        double differences = 0.0;
        for (const auto& site : copies) {
            int states = 0;
            double same = 0.0;
            for (const int c : site) {
                states += c > 0 ? 1 : 0;
                same += c * (c - 1) / 2.0;
            }
            if (states > 1) {
                sum_s += 1.0;
                ++segregating;
                const bool purines = site[0] + site[1] == n;
                const bool pyrimidines = site[2] + site[3] == n;
                transitions += states == 2 && (purines || pyrimidines) ? 1 : 0;
            }
            differences += n * (n - 1) / 2.0 - same;
        }
        sum_pi += differences / (n * (n - 1) / 2.0);
    }
    const double reps = replicates;
    EXPECT_NEAR(sum_s / reps, theta * a1, 3.0 * std::sqrt(variance_s / reps));
    EXPECT_NEAR(sum_pi / reps, theta, 3.0 * std::sqrt(variance_pi / reps));
    EXPECT_NEAR(sum_k / reps, expected_k, 3.0 * std::sqrt(variance_k / reps));
    const double share = static_cast<double>(transitions) / static_cast<double>(segregating);
    EXPECT_NEAR(share, 0.33, 3.0 * std::sqrt(0.33 * 0.67 / static_cast<double>(segregating)));
}
