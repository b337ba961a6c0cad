/*
 * Tests the drawing of random genealogies, the transforms of their ages, the grouping of identical
 * leaves and the integer vector that holds leaf sequences. The exact tests record the uniforms of
 * a seed, replay the drawing on plain index arrays, then seed the stream again, build the real
 * tree and compare its nodes, its ages and the next draw. The statistical tests compare means over
 * many trees with known moments. The random stream and the node counter are shared by the tests,
 * so a test whose result depends on one of them sets it first.
 */
#include "coalescent/genealgy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "runenv/settings.h"
#include "support/genealogy_trees.h"
#include "support/reports.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Independent replays of the tree-drawing algorithms on plain index arrays.

ExpectedTree replay_standard(int n, const std::vector<double>& u) {
    ExpectedTree e(n);
    double t = 0.0;
    for (int k = n; k >= 2; --k) {
        // Inverts an exponential of rate k(k - 1)/2, the number of pairs among k lineages: k = 3
        // and u = 0.5 give a step of 2 * 0.693 / 6 = 0.231. Taking 1 - u turns u = 0 into a step
        // of zero instead of the log of zero.
        t += -2.0 * std::log(1.0 - u.at(e.draws_used++)) / (k * (k - 1.0));
        // As k falls from n to 2, the index 2n - k climbs from the first internal node n to the
        // root 2n - 2, so ages do not decrease with the node number.
        e.time[2 * n - k] = t;
    }
    std::vector<int> list(n);
    std::iota(list.begin(), list.end(), 0);
    // The joins have their own loop because the n - 1 ages use up the first n - 1 draws. With the
    // loops merged, the pair draws would fall between the ages and the replay would no longer
    // match.
    for (int k = n; k >= 2; --k) {
        e.join(list, k, 2 * n - k, e.time[2 * n - k], u);
    }
    return e;
}

// Replays two phases: before tau the lineages in the deme join or emigrate, and emigrants wait in
// gone unable to join; from tau on everyone is back together and joins as in the standard
// coalescent. Ages and joins are drawn alternately here, so tau = 0 gives the same law as
// replay_standard but not the same tree from the same draws.
ExpectedTree replay_range_expansion(int n, double tau, double M, const std::vector<double>& u) {
    ExpectedTree e(n);
    std::vector<int> deme(n);
    std::iota(deme.begin(), deme.end(), 0);
    std::vector<int> gone;
    int c = 0;
    double t = 0.0;
    while (static_cast<int>(deme.size() + gone.size()) > 1) {
        const int k = static_cast<int>(deme.size());
        if (t < tau) {
            // An empty deme has no possible event, so time jumps to tau without taking a draw and
            // the block below brings the emigrants back.
            if (k == 0) {
                e.deme_emptied = true;
                t = tau;
            } else {
                // Joins at rate k(k - 1)/2 and emigrations at rate kM are drawn as one event: k =
                // 3 and M = 2 give 3 + 6 = 9.
                const double rate = k * ((k - 1) / 2.0 + M);
                const double x = u.at(e.draws_used++);
                // The draw has been taken even when the rate is not positive, which keeps the
                // count of draws in step. Two lineages with M = -0.5 have rate 2 * (0.5 - 0.5) = 0
                // and go straight to tau.
                t = rate > 0.0 ? t - std::log(1.0 - x) / rate : tau;
            }
            if (t >= tau) {
                // An event that would fall at or after tau is dropped and time restarts at exactly
                // tau, which the memoryless exponential allows. Emigrants are appended in the
                // order they left; that order decides which lineages later draws pick.
                deme.insert(deme.end(), gone.begin(), gone.end());
                gone.clear();
                t = tau;
                continue;
            }
            // This is the emigration share kM / rate with k / 2 cancelled: k = 3 and M = 2 give 4
            // / 6, the same as 6 / 9.
            if (u.at(e.draws_used++) < 2.0 * M / (2.0 * M + (k - 1))) {
                const int i = static_cast<int>(u.at(e.draws_used++) * k);
                gone.push_back(deme[i]);
                // The last lineage fills the gap. Another way of removing the emigrant would
                // change the order of the list and so the lineages chosen by later draws.
                deme[i] = deme[k - 1];
                deme.pop_back();
                ++e.emigrations;
                continue;
            }
        } else {
            t += -std::log(1.0 - u.at(e.draws_used++)) / (k * (k - 1) / 2.0);
        }
        e.join(deme, k, n + c, t, u);
        // The join works on the first k entries, and the list has to lose its last slot here
        // because the next pass takes k from its size.
        deme.pop_back();
        ++c;
    }
    return e;
}

double total_length(const TTree& tree) {
    double sum = 0.0;
    const int n = tree.sample_size();
    // The loop stops before the root 2n - 2, which has no ancestor to measure a branch to.
    for (int i = 0; i < 2 * n - 2; ++i) {
        sum += tree[i]->ancestor->time - tree[i]->time;
    }
    return sum;
}

// A table row of the standard coalescent of n leaves, in units where each pair of lineages
// joins at rate 1: E[TMRCA] = 2(1 - 1/n), Var = sum over k = 2..n of (2 / (k(k - 1)))^2;
// E[total length] = 2 sum_{i<n} 1/i, Var = 4 sum_{i<n} 1/i^2.
struct CoalescentRow {
    int n;
    double mean_height;
    double var_height;
    double mean_length;
    double var_length;
};

// The row for n = 5, for example, has height 2 * (1 - 1/5) = 1.6 and length 2 * (1 + 1/2 + 1/3 +
// 1/4) = 4.1667.
const CoalescentRow kCoalescentRows[] = {
    {2, 1.0, 1.0, 2.0, 4.0},
    {5, 1.6, 1.1488888888888888, 4.1666666666666667, 5.6944444444444444},
    {20, 1.9, 1.1593059513041863, 7.0954793142873640, 6.3746529756520935},
    {100, 1.98, 1.1594712014791430, 10.354755035279242, 6.5395356007395690},
};

// Draws `reps` trees with `build` and checks mean root age and mean total length within four
// standard errors of the row.
template <class Build>
void expect_coalescent_moments(const CoalescentRow& row, int reps, Build build) {
    SCOPED_TRACE("n = " + std::to_string(row.n));
    // One tree serves all repetitions, so build has to overwrite the ages and links of the tree
    // before it.
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(row.n), 1);
    double height = 0.0;
    double length = 0.0;
    for (int r = 0; r < reps; ++r) {
        build(tree);
        height += tree[2 * row.n - 2]->time;
        length += total_length(tree);
    }
    // The leaves have age 0, so the root's time is the height. For n = 2 and 10000 repetitions the
    // tolerance is 4 * sqrt(1 / 10000) = 0.04; fewer repetitions widen it.
    EXPECT_NEAR(height / reps, row.mean_height, 4.0 * std::sqrt(row.var_height / reps));
    EXPECT_NEAR(length / reps, row.mean_length, 4.0 * std::sqrt(row.var_length / reps));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// myVectInt

TEST(MyVectInt, SizeAndAccess) {
    myVectInt v(4);
    EXPECT_EQ(v.size(), 4);
    for (int i = 0; i < 4; ++i) {
        v[i] = 10 * i;
    }
    EXPECT_EQ(v.beginning()[3], 30);
    myVectInt empty(0);
    EXPECT_EQ(empty.size(), 0);
}

TEST(MyVectInt, AssignmentTakesSizeAndElements) {
    myVectInt a(3);
    a[0] = 1;
    a[1] = 2;
    a[2] = 3;
    // b starts longer than its source and c starts empty, so the size has to change in both
    // directions.
    myVectInt b(7);
    b = a;
    EXPECT_EQ(b.size(), 3);
    EXPECT_TRUE(b == a);
    myVectInt c(0);
    c = a;
    EXPECT_TRUE(c == a);
    b = myVectInt(0);
    EXPECT_EQ(b.size(), 0);
}

TEST(MyVectInt, EqualityNeedsSameSizeAndElements) {
    struct Case {
        const char* name;
        std::vector<int> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same", {1, 2, 3}, {1, 2, 3}, true},
        {"last element differs", {1, 2, 3}, {1, 2, 4}, false},
        {"shorter", {1, 2}, {1, 2, 3}, false},
        {"both empty", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        myVectInt a(static_cast<int>(c.a.size()));
        myVectInt b(static_cast<int>(c.b.size()));
        for (size_t i = 0; i < c.a.size(); ++i) {
            a[static_cast<int>(i)] = c.a[i];
        }
        for (size_t i = 0; i < c.b.size(); ++i) {
            b[static_cast<int>(i)] = c.b[i];
        }
        EXPECT_EQ(a == b, c.equal);
    }
}

TEST(MyVectInt, FailedAllocationsAreReportedAtTheirPlaces) {
    CapturedLog log;
    myVectInt source(5);
    myVectInt same(5);
    {
        ExhaustedMemory none(0);
        EXPECT_THROW(myVectInt v(3), ExceptionType);
        // Equal sizes need no allocation.
        EXPECT_NO_THROW(same = source);
        myVectInt* target = nullptr;
        {
            // This inner limit takes over from the outer one, under which the vector could not be
            // made at all.
            ExhaustedMemory one(1);
            target = new myVectInt(2);
        }
        ExhaustedMemory again(0);
        EXPECT_THROW(*target = source, ExceptionType);
        // After the failed assignment the target reports no elements, neither its old two nor the
        // five it could not get, and it can still be deleted.
        EXPECT_EQ(target->size(), 0);
        delete target;
    }
    EXPECT_EQ(compare_reports(log, {{"MEMORY", "myIntVect::myIntVect(const int& size) {", 0},
                                    {"MEMORY", "myVectInt& myVectInt::operator=()", 0}}),
              "");
}

// ---------------------------------------------------------------------------------------------
// Nodes, shared tables and allocation

TEST(TNode, ConstructionDefaultsAndNumbering) {
    TNode::reset_node_count();
    TNode::_tot_mut = 7;
    TNode::reset_node_count();
    EXPECT_EQ(TNode::_tot_mut, 0);
    TNode a;
    TNode b;
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(b.number, 2);
    EXPECT_EQ(TNode::node_count, 2);
    EXPECT_EQ(a.time, 0.0);
    EXPECT_EQ(a.left, nullptr);
    EXPECT_EQ(a.right, nullptr);
    EXPECT_EQ(a.ancestor, nullptr);
    EXPECT_EQ(a.desc_count, 0);
    EXPECT_EQ(a.sequence.get(), nullptr);
    EXPECT_EQ(a.seq_length, 0);
    EXPECT_EQ(a.num_mut, 0);
    EXPECT_TRUE(a.is_distinct);
    EXPECT_EQ(a.hapl_count, 1);
}

TEST(TNode, SharedTablesAsCreated) {
    // The hit counts grow by 100; the SNP candidate tables are sized before each use and never
    // grow; the candidate list never owns the nodes it points to.
    EXPECT_EQ(TNode::hits.growth_step(), 100);
    EXPECT_EQ(TTree::nodeWeights.growth_step(), 0);
    TTree tree;
    EXPECT_EQ(TTree::matchingNodes.owns_elements(), 0);
}

TEST(TTree, AllocationNumbersNodesInOrder) {
    TTree tree;
    EXPECT_EQ(tree.sample_size(), 0);
    TNode::reset_node_count();
    ASSERT_EQ(tree.allocate_tree(3), 1);
    EXPECT_EQ(tree.sample_size(), 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tree[i]->number, i + 1);
    }
    EXPECT_EQ(TNode::node_count, 5);
    // A new allocation replaces every node.
    ASSERT_EQ(tree.allocate_tree(2), 1);
    // The counter runs on across allocations: the first tree used numbers 1 to 5, so the three
    // nodes of a tree with two leaves get 6 to 8.
    EXPECT_EQ(tree[0]->number, 6);
    EXPECT_EQ(tree[2]->number, 8);
}

TEST(TTree, NonPositiveSampleSizeIsRefused) {
    for (int n : {0, -3}) {
        SCOPED_TRACE(n);
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(4), 1);
        EXPECT_EQ(tree.allocate_tree(n), 0);
        // The refusal also gives up the earlier tree of four leaves; the old size does not linger.
        EXPECT_EQ(tree.sample_size(), 0);
    }
}

TEST(TTree, ATreeThatCannotBeAllocatedIsRefused) {
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(4), 1);
    {
        ExhaustedMemory none(0);
        EXPECT_EQ(tree.allocate_tree(3), 0);
        EXPECT_EQ(tree.sample_size(), 0);
    }
    ASSERT_EQ(tree.allocate_tree(3), 1);
    EXPECT_EQ(tree.sample_size(), 3);
}

TEST(TTree, AStopAmongTheNodesMadeLeavesTheTreeWithoutNodes) {
    // 40,000 leaves make 79,999 nodes, past a read of the stop after 65,536 of them: with the
    // run to stop, no tree and the nodes made so far destroyed (as many constructions counted);
    // with the run going on, the whole tree.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "going on");
        settings run;
        run.set_stop(stop ? 1 : 0);
        TTree tree;
        TNode::reset_node_count();
        EXPECT_EQ(tree.allocate_tree(40000, &run), stop ? 0 : 1);
        EXPECT_EQ(tree.sample_size(), stop ? 0 : 40000);
        EXPECT_EQ(TNode::node_count, stop ? kCopiesBetweenStopReads - 1 : 79999);
        if (!stop) {
            EXPECT_EQ(tree[79998]->number, 79999);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Standard coalescent

TEST(TTreeBuild, DrawsAllAgesBeforeAnyJoin) {
    for (int n : {2, 3, 5, 12}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const long seed = -4711 - n;
        // The tree uses 3(n - 1) draws, one for the age and two for the pair of each join, so 3n +
        // 10 leaves enough over to check the next one.
        const std::vector<double> u = record_draws(seed, 3 * n + 10);
        const ExpectedTree expected = replay_standard(n, u);
        ASSERT_EQ(expected.draws_used, static_cast<size_t>(3 * (n - 1)));
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(n), 1);
        seed_stream(seed);
        EXPECT_EQ(tree.build_tree(), 1);
        expect_tree_is(tree, expected);
        expect_well_formed(tree);
        // Exactly 3(n - 1) draws were taken.
        EXPECT_EQ(next_draw(), u[expected.draws_used]);
    }
}

TEST(TTreeBuild, OneLeafIsItsOwnRootAndDrawsNothing) {
    const std::vector<double> u = record_draws(-99, 2);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(1), 1);
    seed_stream(-99);
    EXPECT_EQ(tree.build_tree(), 1);
    // With n = 1 the root index 2n - 2 is 0, the leaf itself. There is nothing to join, so the
    // next draw is still the first one of the seed.
    EXPECT_EQ(tree[0]->ancestor, nullptr);
    EXPECT_EQ(tree[0]->time, 0.0);
    EXPECT_EQ(next_draw(), u[0]);
}

TEST(TTreeBuild, RedrawnInPlaceOverAnEarlierTree) {
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(6), 1);
    seed_stream(-5);
    for (int r = 0; r < 50; ++r) {
        // Nothing is allocated between builds, so a link or age left over from the previous tree
        // would show up as a malformed one.
        tree.build_tree();
        expect_well_formed(tree);
    }
}

TEST(TTreeBuild, MeanHeightAndLengthOfTheStandardCoalescent) {
    // The stream is seeded once for all rows, so a change to the order of the rows or to the
    // repetitions changes the draws of the rows after it.
    seed_stream(-20231);
    for (const CoalescentRow& row : kCoalescentRows) {
        expect_coalescent_moments(row, 10000, [](TTree& t) { t.build_tree(); });
    }
}

TEST(TTreeBuild, WorkListFailureEndsTheBuild) {
    CapturedLog log;
    TTree tree;
    // The nodes are allocated before memory is withheld, so the failure can only come from inside
    // the build.
    ASSERT_EQ(tree.allocate_tree(4), 1);
    {
        ExhaustedMemory none(0);
        EXPECT_THROW(tree.build_tree(), ExceptionType);
    }
    EXPECT_EQ(
        compare_reports(log, {{"MEMORY", "TListNode::TListNode(const int size, TNode * tree)", 0}}),
        "");
}

// ---------------------------------------------------------------------------------------------
// Range-expansion coalescent

TEST(TTreeRangeExpansion, FollowsTheDrawsOfEachBranch) {
    struct Case {
        const char* name;
        int n;
        double tau;
        double M;
        long seed;
        // The two flags make sure that the seed really reaches the branch the case is named for.
        // If a seed or parameter changes and the branch is missed, the test fails instead of
        // passing without covering it.
        bool needs_emigration;
        bool needs_empty_deme;
    };
    const Case cases[] = {
        {"tau 0: standard branch only", 6, 0.0, 3.0, -11, false, false},
        {"no emigration before tau", 6, 2.0, 0.0, -12, false, false},
        {"emigrants return at tau", 8, 0.7, 2.0, -13, true, false},
        {"every lineage leaves the deme", 3, 1.5, 40.0, -14, true, true},
        {"two lineages", 2, 0.4, 1.5, -15, false, false},
        {"no event possible in the deme", 2, 1.0, -0.5, -16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is more than a tree can use. Each lineage emigrates at most once for three draws, a
        // join takes at most four, and reaching tau costs at most one, which is below 7n in total.
        const std::vector<double> u = record_draws(c.seed, 20 * c.n + 50);
        const ExpectedTree expected = replay_range_expansion(c.n, c.tau, c.M, u);
        if (c.needs_emigration) {
            ASSERT_GT(expected.emigrations, 0);
        }
        if (c.needs_empty_deme) {
            ASSERT_TRUE(expected.deme_emptied);
        }
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(c.n), 1);
        seed_stream(c.seed);
        EXPECT_EQ(tree.build_tree_range_exp(c.tau, c.M), 1);
        expect_tree_is(tree, expected);
        expect_well_formed(tree);
        EXPECT_EQ(next_draw(), u[expected.draws_used]);
    }
}

TEST(TTreeRangeExpansion, WithoutEmigrationOrExpansionItIsTheStandardCoalescent) {
    seed_stream(-777);
    // With tau 0 the first phase never runs. With M 0 nobody leaves, so the deme joins at the
    // standard rate k(k - 1)/2, and restarting the clock at 1.3 does not change the law.
    for (const CoalescentRow& row : kCoalescentRows) {
        SCOPED_TRACE("tau 0");
        expect_coalescent_moments(row, 10000, [](TTree& t) { t.build_tree_range_exp(0.0, 4.0); });
        SCOPED_TRACE("M 0");
        expect_coalescent_moments(row, 10000, [](TTree& t) { t.build_tree_range_exp(1.3, 0.0); });
    }
}

TEST(TTreeRangeExpansion, TwoLineagesMatchTheirExactLaw) {
    // Two lineages in the deme: the first event comes after an exponential time X of rate
    // l = 1 + 2M and is their join with probability 1/l; after an emigration they cannot join
    // before tau. If they have not joined by tau they join after a further exponential of rate
    // 1. So P(join before tau) = (1 - e^(-l tau)) / l and
    //   E[T]   = (1/l) E[X; X < tau] + (1 - P)(tau + 1),
    //   E[T^2] = (1/l) E[X^2; X < tau] + (1 - P)(tau^2 + 2 tau + 2),
    // with E[X; X < tau] = 1/l - e^(-l tau)(tau + 1/l) and
    // E[X^2; X < tau] = 2/l^2 - e^(-l tau)(tau^2 + 2 tau/l + 2/l^2).
    struct Case {
        double tau;
        double M;
    };
    const Case cases[] = {{0.5, 1.0}, {2.0, 0.25}, {0.2, 5.0}};
    seed_stream(-31337);
    const int reps = 40000;
    for (const Case& c : cases) {
        SCOPED_TRACE("tau " + std::to_string(c.tau) + ", M " + std::to_string(c.M));
        // For tau 0.5 and M 1, l = 3 and q = e^(-1.5) = 0.223, so p_join = 0.777 / 3 = 0.259 and
        // ex = 0.147.
        const double l = 1.0 + 2.0 * c.M;
        const double q = std::exp(-l * c.tau);
        const double p_join = (1.0 - q) / l;
        const double ex = 1.0 / l - q * (c.tau + 1.0 / l);
        const double ex2 = 2.0 / (l * l) - q * (c.tau * c.tau + 2.0 * c.tau / l + 2.0 / (l * l));
        // Dividing ex by l keeps only the first events that are joins; pairs still apart at tau
        // wait one more unit on average. For tau 0.5 and M 1 this gives 0.049 + 0.741 * 1.5 =
        // 1.161.
        const double mean = ex / l + (1.0 - p_join) * (c.tau + 1.0);
        const double second = ex2 / l + (1.0 - p_join) * (c.tau * c.tau + 2.0 * c.tau + 2.0);
        const double var = second - mean * mean;
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(2), 1);
        double sum = 0.0;
        int early = 0;
        for (int r = 0; r < reps; ++r) {
            tree.build_tree_range_exp(c.tau, c.M);
            sum += tree[2]->time;
            early += tree[2]->time < c.tau ? 1 : 0;
        }
        EXPECT_NEAR(sum / reps, mean, 4.0 * std::sqrt(var / reps));
        // The early joins are a binomial count, so the standard error of their share is sqrt(p(1 -
        // p) / reps).
        EXPECT_NEAR(static_cast<double>(early) / reps, p_join,
                    4.0 * std::sqrt(p_join * (1.0 - p_join) / reps));
    }
}

// ---------------------------------------------------------------------------------------------
// Transforms of the ages

namespace {
// Leaves 0-3; node 4 = (0, 1) at 1.0, node 5 = (2, 3) at 2.0, root 6 = (4, 5) at 5.0.
void four_leaf_tree(TTree& tree) {
    build_by_hand(tree, 4, {{0, 1, 1.0}, {2, 3, 2.0}, {4, 5, 5.0}});
}
} // namespace

TEST(TTreeAges, BottleneckStretchesAgesBeyondItsTime) {
    struct Case {
        double T;
        double f;
        double ages[3]; // nodes 4, 5, 6
    };
    // An age t above T becomes T + f(t - T), and younger ages stay. With T = 1.5 and f = 2, age 2
    // becomes 1.5 + 2 * 0.5 = 2.5 and age 5 becomes 8.5.
    const Case cases[] = {
        {1.5, 1.0, {1.0, 2.0, 5.0}}, // f = 1 changes nothing
        {1.5, 0.0, {1.0, 1.5, 1.5}}, // f = 0 brings every older node to T
        {1.5, 2.0, {1.0, 2.5, 8.5}},
        {2.0, 3.0, {1.0, 2.0, 11.0}}, // a node exactly at T keeps its age
        {0.0, 0.5, {0.5, 1.0, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("T " + std::to_string(c.T) + " f " + std::to_string(c.f));
        TTree tree;
        four_leaf_tree(tree);
        EXPECT_EQ(tree.bottleneck(c.T, c.f), 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tree[i]->time, 0.0);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(tree[4 + k]->time, c.ages[k]);
        }
    }
}

TEST(TTreeAges, ScalingMultipliesInternalAges) {
    TTree tree;
    four_leaf_tree(tree);
    EXPECT_EQ(tree.scale_to_num_generations(250), 1);
    EXPECT_DOUBLE_EQ(tree[4]->time, 250.0);
    EXPECT_DOUBLE_EQ(tree[5]->time, 500.0);
    EXPECT_DOUBLE_EQ(tree[6]->time, 1250.0);
    EXPECT_EQ(tree[0]->time, 0.0);
}

TEST(TTreeAges, LeavesBelowEachNode) {
    TTree tree;
    // A caterpillar: node 5 = (0, 1), node 6 = (5, 2), node 7 = (3, 6), root 8 = (7, 4).
    build_by_hand(tree, 5, {{0, 1, 1.0}, {5, 2, 2.0}, {3, 6, 3.0}, {7, 4, 4.0}});
    // A leaf returns 1 to its parent but keeps 0 in its own desc_count. That is why the table
    // below has zeros for the leaves, while node 5 gets 1 + 1 = 2 and node 6 gets 2 + 1 = 3.
    EXPECT_EQ(tree[0]->count_desc(), 1);
    EXPECT_EQ(tree[0]->desc_count, 0);
    EXPECT_EQ(tree.countAllNodeDescendentsForSNPs(), 1);
    const int expected[] = {0, 0, 0, 0, 0, 2, 3, 4, 5};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(tree[i]->desc_count, expected[i]) << "node " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Classes of identical leaves

namespace {
// The tree must already be allocated with at least as many leaves as there are sequences. Leaves
// beyond the list are left without one, which the refusal test relies on.
void give_sequences(TTree& tree, const std::vector<std::vector<int>>& seqs) {
    for (size_t i = 0; i < seqs.size(); ++i) {
        TNode* leaf = tree[static_cast<int>(i)];
        leaf->sequence = std::make_unique<myVectInt>(static_cast<int>(seqs[i].size()));
        leaf->seq_length = static_cast<int>(seqs[i].size());
        for (size_t s = 0; s < seqs[i].size(); ++s) {
            (*leaf->sequence)[static_cast<int>(s)] = seqs[i][s];
        }
    }
}
} // namespace

TEST(TTreeClasses, LeavesGroupedIntoClassesOfIdenticalSequences) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> seqs;
        int first, count;
        std::vector<bool> distinct; // leaves first .. first + count - 1
        std::vector<int> sizes;     // class size of each distinct leaf, 1 otherwise
    };
    // The first leaf of a class carries its size. In the interleaved case leaves 0, 2 and 4 are
    // equal, so leaf 0 counts 3. In the range case leaves 1 to 3 hold 7, 5, 7, so leaf 1 counts 2
    // and leaf 4, also a 7, is left out.
    const Case cases[] = {
        {"all identical", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 0, 4, {1, 0, 0, 0}, {4, 1, 1, 1}},
        {"all different", {{0}, {1}, {2}, {3}}, 0, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"interleaved classes",
         {{0, 1}, {2, 2}, {0, 1}, {2, 2}, {0, 1}},
         0,
         5,
         {1, 1, 0, 0, 0},
         {3, 2, 1, 1, 1}},
        {"a range of the leaves", {{5}, {7}, {5}, {7}, {7}}, 1, 3, {1, 1, 0}, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.seqs.size());
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(n), 1);
        give_sequences(tree, c.seqs);
        // Marks from an earlier grouping must not survive.
        for (int i = 0; i < n; ++i) {
            tree[i]->is_distinct = false;
            tree[i]->hapl_count = 9;
        }
        const int r = c.first == 0 && c.count == n ? tree.compute_hapl_freq()
                                                   : tree.compute_hapl_freq(c.first, c.count);
        EXPECT_EQ(r, 1);
        for (int k = 0; k < c.count; ++k) {
            SCOPED_TRACE("leaf " + std::to_string(c.first + k));
            EXPECT_EQ(tree[c.first + k]->is_distinct, c.distinct[k]);
            EXPECT_EQ(tree[c.first + k]->hapl_count, c.sizes[k]);
        }
        if (c.first > 0) {
            EXPECT_EQ(tree[0]->hapl_count, 9); // outside the range: untouched
        }
    }
}

TEST(TTreeClasses, ManyLeavesAreGroupedAsByComparingEveryPair) {
    // 3000 leaves over few distinct sequences, some of them the beginning of
    // a longer one: each class counted on its first leaf, checked against
    // the classes found by comparing each leaf with every earlier one.
    std::mt19937 gen(77);
    std::uniform_int_distribution<int> pick(0, 39);
    std::vector<std::vector<int>> forms;
    for (int f = 0; f < 40; ++f) {
        std::vector<int> s(static_cast<std::size_t>(f % 3 == 0 ? 6 : 8));
        for (std::size_t x = 0; x < s.size(); ++x) {
            // The values depend only on f modulo 4 and the length only on f modulo 3, so the 40
            // forms hold eight distinct sequences. Form 0 is 0 3 2 1 0 3, and form 4 is the same
            // followed by 2 1, so a comparison that ignores length would merge them.
            s[x] = (f * 7 + static_cast<int>(x) * 3) % 4;
        }
        forms.push_back(s);
    }
    std::vector<std::vector<int>> seqs;
    for (int i = 0; i < 3000; ++i) {
        seqs.push_back(forms[static_cast<std::size_t>(pick(gen))]);
    }
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(3000), 1);
    give_sequences(tree, seqs);
    ASSERT_EQ(tree.compute_hapl_freq(), 1);
    std::vector<int> size(seqs.size(), 1);
    std::vector<bool> distinct(seqs.size(), true);
    for (std::size_t i = 0; i < seqs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // Only the first leaf of a class stays distinct, so a later leaf adds to exactly one
            // count and the search can stop there.
            if (distinct[j] && seqs[j] == seqs[i]) {
                distinct[i] = false;
                ++size[j];
                break;
            }
        }
    }
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(tree[i]->is_distinct, distinct[static_cast<std::size_t>(i)]) << "leaf " << i;
        EXPECT_EQ(tree[i]->hapl_count, size[static_cast<std::size_t>(i)]) << "leaf " << i;
    }
}

TEST(TTreeClasses, LeafWithoutSequenceOrRangeOutsideTheTreeIsRefused) {
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(3), 1);
    give_sequences(tree, {{1}, {1}}); // leaf 2 has none
    EXPECT_EQ(tree.compute_hapl_freq(), 0);
    EXPECT_EQ(tree[1]->is_distinct, true); // nothing was grouped
    EXPECT_EQ(tree[0]->hapl_count, 1);
    // Leaf 2 still has no sequence, but it lies outside this range and does not block it.
    EXPECT_EQ(tree.compute_hapl_freq(0, 2), 1);
    EXPECT_EQ(tree[0]->hapl_count, 2);
    // Leaves 2 and 3 are asked for, but the leaves end at 2; index 3 is already an internal node.
    EXPECT_EQ(tree.compute_hapl_freq(2, 2), 0);
    EXPECT_EQ(tree.compute_hapl_freq(-1, 1), 0);
}
