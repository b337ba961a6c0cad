#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coalescent/genealgy.h"
#include "foundation/errors.h"
#include "runenv/settings.h"
#include "support/genealogy_trees.h"
#include "support/reports.h"

namespace {

// The state the model gives a site, worked from the draws the model takes (DNA: one draw for a
// transition, a second for the choice of transversion).
struct ModelReplay {
    const std::vector<double>& u;
    size_t next = 0;
    int step(Mut_Type model, int state, int hits_after, double transition) {
        switch (model) {
        case MUT_STEPWISE:
            return u.at(next++) < 0.5 ? state - 1 : state + 1;
        case MUT_TWO_STATE:
            return state == 0 ? 1 : 0;
        case MUT_DNA: {
            static const int partner[4] = {1, 0, 3, 2};
            if (u.at(next++) < transition) {
                return partner[state];
            }
            const bool first = u.at(next++) < 0.5;
            if (state <= 1) {
                return first ? 2 : 3;
            }
            return first ? 0 : 1;
        }
        default:
            return hits_after;
        }
    }
};

int run_seven(TNode* x, double rate, int m, int sites, Mut_Type model, double shape,
              double transition) {
    long seed = 1;
    return x->add_mutations(rate, &seed, m, sites, model, shape, transition);
}

int run_nine(TNode* x, double rate, int m, int sites, Mut_Type model, double shape,
             double transition) {
    long seed = 1;
    return x->add_mutations(rate, &seed, m, sites, model, shape, transition, 0, 0.0);
}

std::vector<TNode*> preorder(TNode* root) {
    std::vector<TNode*> out;
    std::vector<TNode*> pending{root};
    while (!pending.empty()) {
        TNode* x = pending.back();
        pending.pop_back();
        out.push_back(x);
        if (x->right != nullptr) {
            pending.push_back(x->right);
        }
        if (x->left != nullptr) {
            pending.push_back(x->left);
        }
    }
    return out;
}

int segregating_sites(const TTree& tree, int sites) {
    int s = 0;
    for (int site = 0; site < sites; ++site) {
        const int first = (*tree[0]->sequence)[site];
        for (int i = 1; i < tree.sample_size(); ++i) {
            if ((*tree[i]->sequence)[site] != first) {
                ++s;
                break;
            }
        }
    }
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Placement along branches

TEST(Mutations, OneLeafTreeCarriesTheRootSequence) {
    const std::vector<double> u = record_draws(-21, 10);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(1), 1);
    TNode::reset_node_count();
    prepare_hits(6);
    seed_stream(-21);
    EXPECT_EQ(run_seven(tree[0], 4.0, 0, 6, MUT_DNA, 0.0, 0.5), 0);
    ASSERT_NE(tree[0]->sequence, nullptr);
    EXPECT_EQ(tree[0]->seq_length, 6);
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ((*tree[0]->sequence)[s], static_cast<int>(4.0 * u[static_cast<size_t>(s)]));
    }
    EXPECT_EQ(next_draw(), u[6]); // one draw per site of the root, nothing else
}

TEST(Mutations, ModelStepsFollowTheirDraws) {
    // m mutations on the branch above a one-leaf root: without site rates the first mutations
    // take the fresh sites 0, 1, 2 ... without a draw, then a uniform site, int(sites x u).
    struct Case {
        const char* name;
        Mut_Type model;
        int m;
        int sites;
        double transition;
    };
    const Case cases[] = {
        {"stepwise", MUT_STEPWISE, 6, 8, 0.0},
        {"two states", MUT_TWO_STATE, 3, 5, 0.0},
        {"two states twice at one site", MUT_TWO_STATE, 2, 1, 0.0},
        {"DNA, transitions only", MUT_DNA, 5, 5, 1.0},
        {"DNA, transversions only", MUT_DNA, 5, 5, 0.0},
        {"DNA, mixed", MUT_DNA, 12, 4, 0.6},
        {"infinite alleles", MUT_INFINITE_ALLELES, 4, 4, 0.0},
        {"infinite alleles at one site", MUT_INFINITE_ALLELES, 3, 1, 0.0},
        {"stepwise beyond the fresh sites", MUT_STEPWISE, 9, 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long seed = -300 - c.m;
        const std::vector<double> u = record_draws(seed, 200);
        // Replay: root states, then each mutation's site and state.
        ModelReplay replay{u};
        std::vector<int> state(static_cast<size_t>(c.sites), 0);
        std::vector<long> hits(static_cast<size_t>(c.sites), 0);
        if (c.model == MUT_DNA) {
            for (int& s : state) {
                s = static_cast<int>(4.0 * u.at(replay.next++));
            }
        }
        for (int k = 0; k < c.m; ++k) {
            const int site = k < c.sites ? k : static_cast<int>(c.sites * u.at(replay.next++));
            ++hits[static_cast<size_t>(site)];
            state[static_cast<size_t>(site)] =
                replay.step(c.model, state[static_cast<size_t>(site)],
                            static_cast<int>(hits[static_cast<size_t>(site)]), c.transition);
        }

        TTree tree;
        ASSERT_EQ(tree.allocate_tree(1), 1);
        TNode::reset_node_count();
        prepare_hits(c.sites);
        seed_stream(seed);
        EXPECT_EQ(run_seven(tree[0], 1.0, c.m, c.sites, c.model, 0.0, c.transition), 0);
        EXPECT_EQ(tree[0]->num_mut, c.m);
        EXPECT_EQ(TNode::_tot_mut, c.m);
        for (int s = 0; s < c.sites; ++s) {
            EXPECT_EQ((*tree[0]->sequence)[s], state[static_cast<size_t>(s)]) << "site " << s;
            EXPECT_EQ(TNode::hits[s], hits[static_cast<size_t>(s)]) << "site " << s;
        }
        EXPECT_EQ(next_draw(), u[replay.next]);
    }
}

TEST(Mutations, TwoStateTwiceAtOneSiteRestoresZero) {
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(1), 1);
    TNode::reset_node_count();
    prepare_hits(1);
    run_seven(tree[0], 1.0, 2, 1, MUT_TWO_STATE, 0.0, 0.0);
    EXPECT_EQ((*tree[0]->sequence)[0], 0);
    EXPECT_EQ(TNode::hits[0], 2);
}

TEST(Mutations, SiteChoiceBySiteRates) {
    // The seven-argument form walks the rates upward from site 0 and takes the first site at
    // which the running sum exceeds u (never beyond the last site); the nine-argument form walks
    // downward from the last site (site 0 when the sum never exceeds u). Without rates the
    // nine-argument form draws every site uniformly, fresh sites or not.
    struct Case {
        const char* name;
        std::vector<double> rates; // empty: no rate table (shape 0)
        bool nine;
    };
    const Case cases[] = {
        {"upward walk", {0.1, 0.2, 0.3, 0.4}, false},
        {"downward walk", {0.1, 0.2, 0.3, 0.4}, true},
        {"upward walk, rates short of 1", {0.1, 0.1, 0.1, 0.1}, false},
        {"downward walk, rates short of 1", {0.1, 0.1, 0.1, 0.1}, true},
        {"uniform sites", {}, true},
    };
    const int sites = 4;
    const int m = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double shape = c.rates.empty() ? 0.0 : -1.0;
        if (!c.rates.empty()) {
            TNode::mut_rates.build(sites, -1.0, 1.0, 1.0);
            for (int s = 0; s < sites; ++s) {
                TNode::mut_rates[s] = c.rates[static_cast<size_t>(s)];
            }
        }
        const std::vector<double> u = record_draws(-404, m + 5);
        std::vector<long> expected(sites, 0);
        for (int k = 0; k < m; ++k) {
            const double x = u[static_cast<size_t>(k)];
            int site = 0;
            if (c.rates.empty()) {
                site = static_cast<int>(sites * x);
            } else if (!c.nine) {
                double sum = 0.0;
                for (site = 0; site < sites - 1; ++site) {
                    sum += c.rates[static_cast<size_t>(site)];
                    if (sum > x) {
                        break;
                    }
                }
            } else {
                double sum = 0.0;
                for (site = sites - 1; site > 0; --site) {
                    sum += c.rates[static_cast<size_t>(site)];
                    if (sum > x) {
                        break;
                    }
                }
            }
            ++expected[static_cast<size_t>(site)];
        }
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(1), 1);
        TNode::reset_node_count();
        prepare_hits(sites);
        seed_stream(-404);
        if (c.nine) {
            run_nine(tree[0], 1.0, m, sites, MUT_TWO_STATE, shape, 0.0);
        } else {
            run_seven(tree[0], 1.0, m, sites, MUT_TWO_STATE, shape, 0.0);
        }
        for (int s = 0; s < sites; ++s) {
            EXPECT_EQ(TNode::hits[s], expected[static_cast<size_t>(s)]) << "site " << s;
        }
        EXPECT_EQ(TNode::_tot_mut, m);
        EXPECT_EQ(next_draw(), u[m]);
    }
}

TEST(Mutations, PlacedPreOrderOnFreshSites) {
    // Infinite alleles without site rates on more sites than mutations: mutation k falls on site
    // k, so the sites show the order of placement: a node's own mutations, then its left
    // subtree, then its right subtree.
    const int n = 12;
    const int sites = 400;
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(n), 1);
    seed_stream(-555);
    for (int rep = 0; rep < 20; ++rep) {
        SCOPED_TRACE(rep);
        TNode::reset_node_count();
        tree.build_tree();
        TNode::reset_node_count();
        prepare_hits(sites);
        TNode* root = tree[2 * n - 2];
        const int total = run_seven(root, 3.0, 0, sites, MUT_INFINITE_ALLELES, 0.0, 0.0);
        ASSERT_LT(total, sites);
        EXPECT_EQ(TNode::_tot_mut, total);
        EXPECT_EQ(root->num_mut, 0);
        int next_site = 0;
        int on_branches = 0;
        for (TNode* x : preorder(root)) {
            ASSERT_NE(x->sequence, nullptr);
            EXPECT_EQ(x->seq_length, sites);
            if (x == root) {
                continue;
            }
            on_branches += x->num_mut;
            for (int s = 0; s < sites; ++s) {
                const bool own = s >= next_site && s < next_site + x->num_mut;
                const int expected = own ? 1 : (*x->ancestor->sequence)[s];
                EXPECT_EQ((*x->sequence)[s], expected) << "site " << s;
            }
            next_site += x->num_mut;
        }
        EXPECT_EQ(on_branches, total);
        for (int s = 0; s < sites; ++s) {
            EXPECT_EQ(TNode::hits[s], s < total ? 1 : 0);
        }
    }
}

TEST(Mutations, SegregatingSitesOfTheInfiniteSitesModel) {
    // theta = 5 (rate theta / 2 per unit of branch): E[S] = theta sum_{i<n} 1/i and
    // Var[S] = theta sum_{i<n} 1/i + theta^2 sum_{i<n} 1/i^2. With fresh sites every mutation
    // makes its own segregating site.
    struct Row {
        int n;
        double mean;
        double var;
    };
    const Row rows[] = {
        {2, 5.0, 30.0},
        {5, 10.416666666666664, 46.00694444444444},
        {20, 17.73869828571841, 57.580279383543996},
        {100, 25.886887588198103, 66.75898509282041},
    };
    const int sites = 120;
    const int reps = 3000;
    seed_stream(-8080);
    for (const Row& row : rows) {
        SCOPED_TRACE("n = " + std::to_string(row.n));
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(row.n), 1);
        double sum = 0.0;
        int mismatches = 0;
        for (int r = 0; r < reps; ++r) {
            TNode::reset_node_count();
            tree.build_tree();
            TNode::reset_node_count();
            prepare_hits(sites);
            const int s =
                run_seven(tree[2 * row.n - 2], 2.5, 0, sites, MUT_INFINITE_ALLELES, 0.0, 0.0);
            ASSERT_LT(s, sites);
            mismatches += segregating_sites(tree, sites) != s ? 1 : 0;
            sum += s;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_NEAR(sum / reps, row.mean, 4.0 * std::sqrt(row.var / reps));
    }
}

TEST(Mutations, TransitionShareOfTheDnaModel) {
    // Each mutation falls on its own site, so a segregating site shows the root state and one
    // derived state: a transition with the transition probability, otherwise each of the two
    // transversions with probability 1/2. Root states are uniform over the four bases.
    const int n = 10;
    const int sites = 300;
    const int reps = 1500;
    seed_stream(-6060);
    for (double p : {0.7, 0.25}) {
        SCOPED_TRACE("transition probability " + std::to_string(p));
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(n), 1);
        long mutations = 0;
        long transitions = 0;
        long first_transversion = 0;
        long root_states[4] = {0, 0, 0, 0};
        for (int r = 0; r < reps; ++r) {
            TNode::reset_node_count();
            tree.build_tree();
            TNode::reset_node_count();
            prepare_hits(sites);
            const TNode* root = tree[2 * n - 2];
            const int total = run_seven(tree[2 * n - 2], 5.0, 0, sites, MUT_DNA, 0.0, p);
            ASSERT_LT(total, sites);
            for (int s = 0; s < sites; ++s) {
                const int a = (*root->sequence)[s];
                ++root_states[a];
                if (s >= total) {
                    continue;
                }
                // Site s carries exactly one mutation: find its derived state among the leaves.
                int d = a;
                for (int i = 0; i < n && d == a; ++i) {
                    d = (*tree[i]->sequence)[s];
                }
                ASSERT_NE(d, a);
                ++mutations;
                if (d == (a ^ 1)) {
                    ++transitions;
                } else if (d == (a <= 1 ? 2 : 0)) {
                    ++first_transversion;
                }
            }
        }
        const double n_mut = static_cast<double>(mutations);
        const double share = static_cast<double>(transitions) / n_mut;
        EXPECT_NEAR(share, p, 4.0 * std::sqrt(p * (1.0 - p) / n_mut));
        const double transversions = static_cast<double>(mutations - transitions);
        EXPECT_NEAR(static_cast<double>(first_transversion) / transversions, 0.5,
                    4.0 * std::sqrt(0.25 / transversions));
        const double all = static_cast<double>(sites) * static_cast<double>(reps);
        for (long c : root_states) {
            EXPECT_NEAR(static_cast<double>(c) / all, 0.25, 4.0 * std::sqrt(0.1875 / all));
        }
    }
}

TEST(Mutations, SequencesFollowTheNumberOfSites) {
    // A tree used for a data set of another number of sites, then for a SNP: every node ends
    // with exactly the sites of the last placement, so grouping compares only those.
    const int n = 6;
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(n), 1);
    seed_stream(-17);
    tree.build_tree();
    for (int sites : {3, 12, 5}) {
        SCOPED_TRACE(sites);
        TNode::reset_node_count();
        prepare_hits(sites);
        run_seven(tree[2 * n - 2], 2.0, 0, sites, MUT_STEPWISE, 0.0, 0.0);
        for (int i = 0; i < 2 * n - 1; ++i) {
            EXPECT_EQ(tree[i]->sequence->size(), sites);
            EXPECT_EQ(tree[i]->seq_length, sites);
        }
    }
    ASSERT_EQ(tree.place_SNP(0.0), 1);
    for (int i = 0; i < 2 * n - 1; ++i) {
        EXPECT_EQ(tree[i]->sequence->size(), 1);
    }
    ASSERT_EQ(tree.compute_hapl_freq(), 1);
    int classes = 0;
    for (int i = 0; i < n; ++i) {
        classes += tree[i]->is_distinct ? 1 : 0;
    }
    EXPECT_EQ(classes, 2);
}

TEST(Mutations, FailedSequenceIsReportedToTheCaller) {
    CapturedLog log;
    const int n = 4;
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(n), 1);
    seed_stream(-3);
    tree.build_tree();
    TNode::reset_node_count();
    prepare_hits(10);
    {
        // The root and its left child get their sequences; the next node does not.
        ExhaustedMemory two(2);
        EXPECT_EQ(run_seven(tree[2 * n - 2], 50.0, 0, 10, MUT_DNA, 0.0, 0.5),
                  MUTATION_PLACEMENT_FAILED);
    }
    int without = 0;
    for (int i = 0; i < 2 * n - 1; ++i) {
        if (tree[i]->sequence == nullptr) {
            ++without;
            EXPECT_EQ(tree[i]->seq_length, 0);
        }
    }
    EXPECT_GE(without, 1);
    // The leaves cannot be grouped.
    EXPECT_EQ(tree.compute_hapl_freq(), 0);
    {
        // The tree and its work list get their storage; the first sequence does not.
        ExhaustedMemory two(2);
        TTree fresh;
        ASSERT_EQ(fresh.allocate_tree(n), 1);
        seed_stream(-4);
        fresh.build_tree();
        EXPECT_EQ(fresh.place_SNP(0.0), MUTATION_PLACEMENT_FAILED);
    }
    EXPECT_EQ(compare_reports(log, {{"MEMORY", "myIntVect::myIntVect(const int& size) {", 0},
                                    {"MEMORY", "myIntVect::myIntVect(const int& size) {", 0}}),
              "");
}

TEST(Mutations, SequencesMadeBeforeThePlacementChangeNoState) {
    // The same tree and draws, with and without the sequences made in node order first: every
    // node holds the same states, the count placed and the hit counts are the same.
    struct Row {
        const char* what;
        Mut_Type model;
        int sites; // 0: one SNP
    };
    const Row rows[] = {
        {"stepwise", MUT_STEPWISE, 3},
        {"DNA", MUT_DNA, 4},
        {"infinite alleles", MUT_INFINITE_ALLELES, 2},
        {"one SNP", MUT_TWO_STATE, 0},
    };
    const int n = 30;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::vector<int>> states[2];
        int placed[2] = {0, 0};
        std::vector<long> hits[2];
        for (int made_first = 0; made_first < 2; ++made_first) {
            TTree tree;
            ASSERT_EQ(tree.allocate_tree(n), 1);
            seed_stream(-31);
            tree.build_tree();
            TNode::reset_node_count();
            prepare_hits(std::max(r.sites, 1));
            if (made_first == 1) {
                ASSERT_EQ(tree.make_sequences(std::max(r.sites, 1)), 1);
            }
            placed[made_first] =
                r.sites == 0 ? tree.place_SNP(0.0)
                             : run_nine(tree[2 * n - 2], 3.0, 0, r.sites, r.model, 0.0, 0.5);
            for (int i = 0; i < 2 * n - 1; ++i) {
                const myVectInt& seq = *tree[i]->sequence;
                states[made_first].emplace_back(seq.beginning(), seq.beginning() + seq.size());
            }
            for (int s = 0; s < TNode::hits.GetItemsInContainer(); ++s) {
                hits[made_first].push_back(TNode::hits[s]);
            }
        }
        EXPECT_EQ(placed[1], placed[0]);
        EXPECT_EQ(states[1], states[0]);
        EXPECT_EQ(hits[1], hits[0]);
        EXPECT_GT(placed[0], 0);
    }
    TNode::hits.Flush();
}

TEST(Mutations, StoppedRunEndsEachWalkOverTheNodes) {
    // A tree of 70,000 leaves: each walk over its nodes or leaves reaches a read of the stop.
    // With the run to stop it ends there and says so; with the same run going on it ends whole.
    const int n = 70000;
    struct Row {
        const char* what;
        int (*walk)(TTree& tree, const settings* run);
        int stopped;
    };
    const Row rows[] = {
        {"standard coalescent drawn",
         [](TTree& t, const settings* run) { return t.build_tree(run); }, 0},
        {"range expansion drawn",
         [](TTree& t, const settings* run) { return t.build_tree_range_exp(0.5, 1.0, run); }, 0},
        {"ages beyond a bottleneck stretched",
         [](TTree& t, const settings* run) { return t.bottleneck(0.1, 2.0, run); }, 0},
        {"ages scaled to generations",
         [](TTree& t, const settings* run) { return t.scale_to_num_generations(1000, run); }, 0},
        {"sequences made in node order",
         [](TTree& t, const settings* run) { return t.make_sequences(1, run); },
         kMutationPlacementStopped},
        {"mutations placed from the root, one-population form",
         [](TTree& t, const settings* run) {
             long seed = 1;
             return t[2 * n - 2]->add_mutations(1.0, &seed, 0, 1, MUT_STEPWISE, 0.0, 0.5, run);
         },
         kMutationPlacementStopped},
        {"mutations placed from the root, structured form",
         [](TTree& t, const settings* run) {
             long seed = 1;
             return t[2 * n - 2]->add_mutations(1.0, &seed, 0, 1, MUT_STEPWISE, 0.0, 0.5, 0, 0.0,
                                                run);
         },
         kMutationPlacementStopped},
        {"one SNP placed", [](TTree& t, const settings* run) { return t.place_SNP(0.0, run); },
         kMutationPlacementStopped},
        {"classes of identical leaves",
         [](TTree& t, const settings* run) {
             EXPECT_EQ(t.place_SNP(0.0), 1);
             return t.compute_hapl_freq(0, n, run);
         },
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const bool stop : {true, false}) {
            TTree tree;
            ASSERT_EQ(tree.allocate_tree(n), 1);
            seed_stream(-5);
            tree.build_tree();
            TNode::reset_node_count();
            prepare_hits(1);
            settings run;
            run.set_stop(stop ? 1 : 0);
            const int outcome = r.walk(tree, &run);
            if (stop) {
                EXPECT_EQ(outcome, r.stopped);
            } else {
                EXPECT_NE(outcome, r.stopped);
                EXPECT_GE(outcome, 0);
            }
        }
    }
    TNode::hits.Flush();
}

// ---------------------------------------------------------------------------------------------
// One SNP per locus

namespace {
// Leaves 0, 1, 2; node 3 = (0, 1) at 1.0; root 4 = (3, 2) at 3.0. Branch lengths above nodes
// 0, 1, 2, 3: 1, 1, 3, 2 (total 7).
void three_leaf_tree(TTree& tree) {
    build_by_hand(tree, 3, {{0, 1, 1.0}, {3, 2, 3.0}});
}
} // namespace

TEST(SnpPlacement, DerivedBranchDrawnByLengthAmongQualifyingNodes) {
    struct Case {
        const char* name;
        double min_daf;
        double probability[4]; // of the derived allele below nodes 0, 1, 2, 3
        int ancestral;
    };
    const Case cases[] = {
        {"every branch", 0.0, {1.0 / 7, 1.0 / 7, 3.0 / 7, 2.0 / 7}, 0},
        // A leaf counts one leaf below it, so a share of 1/n keeps the leaf branches.
        {"singletons allowed", 1.0 / 3.0, {1.0 / 7, 1.0 / 7, 3.0 / 7, 2.0 / 7}, 0},
        {"two leaves of three", 2.0 / 3.0, {0.0, 0.0, 0.0, 1.0}, 0},
        {"above one half", 0.5, {0.0, 0.0, 0.0, 1.0}, 0},
        // Only the root qualifies and it has no branch: a fresh draw among all branches, with
        // ancestral value 2.
        {"every leaf", 1.0, {1.0 / 7, 1.0 / 7, 3.0 / 7, 2.0 / 7}, 2},
    };
    const int reps = 20000;
    seed_stream(-2024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTree tree;
        three_leaf_tree(tree);
        int below[4] = {0, 0, 0, 0};
        for (int r = 0; r < reps; ++r) {
            ASSERT_EQ(tree.place_SNP(c.min_daf), 1);
            // The derived node holds 1 and its ancestor the ancestral value; every node holds
            // one of the two, with 1 exactly on the derived node's subtree.
            int derived = -1;
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(tree[i]->seq_length, 1);
                const int v = (*tree[i]->sequence)[0];
                const int up = (*tree[i]->ancestor->sequence)[0];
                ASSERT_TRUE(v == 1 || v == c.ancestral);
                if (v == 1 && up != 1) {
                    ASSERT_EQ(up, c.ancestral);
                    ASSERT_EQ(derived, -1);
                    derived = i;
                }
                if (up == 1) {
                    ASSERT_EQ(v, 1);
                }
            }
            ASSERT_EQ((*tree[4]->sequence)[0], c.ancestral);
            ASSERT_NE(derived, -1);
            ++below[derived];
        }
        for (int i = 0; i < 4; ++i) {
            const double p = c.probability[i];
            EXPECT_NEAR(static_cast<double>(below[i]) / reps, p,
                        4.0 * std::sqrt(p * (1.0 - p) / reps) + 1e-12)
                << "node " << i;
        }
    }
}

TEST(SnpPlacement, NoBranchOfPositiveLengthPlacesNoDerivedAllele) {
    struct Case {
        const char* name;
        int n;
        std::vector<Join> joins;
    };
    const Case cases[] = {
        {"one leaf", 1, {}},
        {"all ages 0", 3, {{0, 1, 0.0}, {3, 2, 0.0}}},
    };
    seed_stream(-6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTree tree;
        build_by_hand(tree, c.n, c.joins);
        EXPECT_EQ(tree.place_SNP(0.2), 0);
        for (int i = 0; i < 2 * c.n - 1; ++i) {
            EXPECT_EQ((*tree[i]->sequence)[0], 2) << "node " << i;
        }
    }
}

TEST(SnpPlacement, CandidateListIsReusedUntilEmptied) {
    TTree tree;
    three_leaf_tree(tree);
    tree.countAllNodeDescendentsForSNPs();
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.Flush();
    seed_stream(-8);
    ASSERT_NE(tree.getRootNodeForMutation(0, 0.5), nullptr);
    ASSERT_EQ(TTree::matchingNodes.GetItemsInContainer(), 2); // node 3 and the root
    EXPECT_EQ(TTree::matchingNodes[0], tree[4]);
    EXPECT_DOUBLE_EQ(TTree::nodeWeights[0], 0.0);
    EXPECT_DOUBLE_EQ(TTree::nodeWeights[1], 1.0);
    // A later call with another share draws from the same list.
    for (int r = 0; r < 50; ++r) {
        EXPECT_EQ(tree.getRootNodeForMutation(0, 0.0), tree[3]);
    }
    // The walk lists nodes pre-order, left first, with the length of the branch above them.
    MY_TIArrayAsVector<TNode> list(10, 10);
    list.owns(0);
    MY_TArrayAsVector<double> weights(10, 10);
    double total = 0.0;
    tree.getListofMatchingNodesNoRec(tree[4], list, weights, total, 0.0);
    const int order[] = {4, 3, 0, 1, 2};
    const double lengths[] = {0.0, 2.0, 1.0, 1.0, 3.0};
    ASSERT_EQ(list.GetItemsInContainer(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(list[k], tree[order[k]]);
        EXPECT_DOUBLE_EQ(weights[k], lengths[k]);
    }
    EXPECT_DOUBLE_EQ(total, 7.0);
}
