// Test support for genealogies (the random stream's helpers come with it): sizing the
// shared per-site hit counts, hand-built trees, and a guard that simulates exhausted memory.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "demography/genealgy.h"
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

// While alive, `successes` further sequence and work-list allocations succeed and the later
// ones fail as if memory were exhausted.
class ExhaustedMemory {
  public:
    explicit ExhaustedMemory(int successes) { limit_genealogy_allocations(successes); }
    ExhaustedMemory(const ExhaustedMemory&) = delete;
    ExhaustedMemory& operator=(const ExhaustedMemory&) = delete;
    ~ExhaustedMemory() { limit_genealogy_allocations(-1); }
};
