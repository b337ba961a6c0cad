// Test support for genealogies (the random stream's helpers come with it): sizing the
// shared per-site hit counts, hand-built trees, expected trees of independent replays with their
// node-by-node comparison, and a guard that simulates exhausted memory.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coalescent/genealgy.h"
#include "support/random_stream.h"

// One zero hit count per site, as the sprinkling operations prepare them.
inline void prepare_hits(int sites) {
    TNode::hits.Flush();
    for (int s = 0; s < sites; ++s) {
        TNode::hits.Add(0);
    }
}

// One internal node of a hand-built tree: node n + j joins `left` and `right` at `time`.
struct Join {
    int left;
    int right;
    double time;
};

// Allocates `tree` for n leaves and links the joins in order (node n + j is joins[j]).
inline void build_by_hand(TTree& tree, int n, const std::vector<Join>& joins) {
    if (tree.allocate_tree(n) == 0) {
        return;
    }
    for (int i = 0; i < 2 * n - 1; ++i) {
        TNode* x = tree[i];
        x->time = 0.0;
        x->left = x->right = x->ancestor = nullptr;
        x->desc_count = 0;
    }
    for (size_t j = 0; j < joins.size(); ++j) {
        TNode* x = tree[n + static_cast<int>(j)];
        x->time = joins[j].time;
        x->left = tree[joins[j].left];
        x->right = tree[joins[j].right];
        x->left->ancestor = x;
        x->right->ancestor = x;
    }
}

// A test whose simulations start on a seeded stream with the shared hit counts empty, and
// leave them empty.
class FreshHitCounts : public ::testing::Test {
  protected:
    void SetUp() override {
        TNode::hits.Flush();
        seed_stream(-2024);
    }
    void TearDown() override { TNode::hits.Flush(); }
};

// While alive, `successes` further tree, sequence, work-list and identical-leaf table
// allocations succeed and the later ones fail as if memory were exhausted.
class ExhaustedMemory {
  public:
    explicit ExhaustedMemory(int successes) { limit_genealogy_allocations(successes); }
    ExhaustedMemory(const ExhaustedMemory&) = delete;
    ExhaustedMemory& operator=(const ExhaustedMemory&) = delete;
    ~ExhaustedMemory() { limit_genealogy_allocations(-1); }
};

// Independent replays of the tree-drawing algorithms on plain index arrays: node i of the
// expected tree has time[i], left[i], right[i] and parent[i] (-1 for none).

struct ExpectedTree {
    std::vector<double> time;
    std::vector<int> left, right, parent;
    size_t draws_used = 0;
    // Events of a range-expansion replay, so a row can show it reached the case it stands for.
    int emigrations = 0;
    bool deme_emptied = false;

    explicit ExpectedTree(int n)
        : time(2 * n - 1, 0.0), left(2 * n - 1, -1), right(2 * n - 1, -1), parent(2 * n - 1, -1) {}

    // Joins two of the first k lineages of `list` into node x of age t, as the draws say.
    void join(std::vector<int>& list, int k, int x, double t, const std::vector<double>& u) {
        time[x] = t;
        const int i = static_cast<int>(u.at(draws_used++) * k);
        left[x] = list[i];
        parent[list[i]] = x;
        list[i] = list[k - 1];
        const int j = static_cast<int>(u.at(draws_used++) * (k - 1));
        right[x] = list[j];
        parent[list[j]] = x;
        list[j] = x;
    }
};

// Compares a drawn tree with its replay, node by node.
inline void expect_tree_is(const TTree& tree, const ExpectedTree& e) {
    const int nodes = static_cast<int>(e.time.size());
    auto index_of = [&](const TNode* p) {
        for (int i = 0; i < nodes; ++i) {
            if (tree[i] == p) {
                return i;
            }
        }
        return -1;
    };
    for (int i = 0; i < nodes; ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        EXPECT_DOUBLE_EQ(tree[i]->time, e.time[i]);
        EXPECT_EQ(index_of(tree[i]->left), e.left[i]);
        EXPECT_EQ(index_of(tree[i]->right), e.right[i]);
        EXPECT_EQ(index_of(tree[i]->ancestor), e.parent[i]);
    }
}

// Checks the order invariant of a drawn tree: leaves first with age 0, internal ages rising with
// the index, every non-root node joined once into a later node, the root last.
inline void expect_well_formed(const TTree& tree) {
    const int n = tree.sample_size();
    std::vector<int> joined(2 * n - 1, 0);
    for (int i = 0; i < 2 * n - 1; ++i) {
        const TNode* x = tree[i];
        if (i < n) {
            EXPECT_EQ(x->time, 0.0);
            EXPECT_EQ(x->left, nullptr);
            EXPECT_EQ(x->right, nullptr);
        } else {
            ASSERT_NE(x->left, nullptr);
            ASSERT_NE(x->right, nullptr);
            EXPECT_EQ(x->left->ancestor, x);
            EXPECT_EQ(x->right->ancestor, x);
            EXPECT_GE(x->time, tree[i - 1]->time);
            EXPECT_FALSE(std::isnan(x->time));
            for (const TNode* child : {x->left, x->right}) {
                const int c = static_cast<int>(child - tree[0]);
                EXPECT_LT(c, i);
                ++joined[c];
            }
        }
    }
    for (int i = 0; i < 2 * n - 2; ++i) {
        EXPECT_EQ(joined[i], 1) << "node " << i;
    }
    EXPECT_EQ(tree[2 * n - 2]->ancestor, nullptr);
}
