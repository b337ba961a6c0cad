// Structured genealogies: the demes of the finite and hierarchical island models, the placement of
// the samples, migration and coalescence steps checked against a plain model of the demes, whole
// builds against an independent replay, the refused and the stopped builds, the reuse of the deme
// arrays, and the mean pair coalescence times against the migration chains solved apart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "coalescent/genealgy.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/genealogy_trees.h"

namespace {

const char* const kRefusal = "\tTTree::build_tree_struct_pop(): unable to build Tree";
constexpr double kN = 1000.0; // gene copies per deme in every build

// A collection of samples named s0, s1 ... of the given sizes in gene copies.
void fill(Samples& samples, const std::vector<double>& sizes) {
    for (size_t i = 0; i < sizes.size(); ++i) {
        auto* p = new Population(my_string(("s" + std::to_string(i)).c_str()));
        p->sample_size = sizes[i];
        samples.sample_list.Add(p);
    }
}

// A structure whose group g lists the samples of the given indices of `samples`.
Structure group(Samples& samples, const std::vector<std::vector<int>>& groups) {
    Structure s;
    s.nb_groups = static_cast<int>(groups.size());
    s.groups.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int i : groups[g]) {
            s.groups[g].Add(samples[i]);
            ++s.nb_grouped_samples;
        }
        s.group_sizes.push_back(static_cast<int>(groups[g].size()));
    }
    return s;
}

// Fills `samples` with samples of the given sizes and places them in `demes` demes of `t`.
void place(TTree& t, Samples& samples, const std::vector<double>& sizes, int demes) {
    fill(samples, sizes);
    t.num_demes = demes;
    t.createInitialNodes(samples);
}

// Draws read in order from a recorded stream.
struct Draws {
    std::vector<double> u;
    size_t used = 0;
    double next() { return u.at(used++); }
};

// Records `count` draws after seeding with `seed` and seeds again, so the code under test reads
// the same draws.
Draws upcoming(long seed, int count = 20000) {
    Draws d{record_draws(seed, count)};
    seed_stream(seed);
    return d;
}

int index_of(const TTree& tree, const TNode* p) {
    return p == nullptr ? -1 : static_cast<int>(p - tree[0]);
}

// The node numbers of the lineages in a deme, in the deme's order.
std::vector<int> lineages_of(const TTree& t, int deme) {
    std::vector<int> out;
    for (int k = 0; k < t.deme_lineages[static_cast<size_t>(deme)]; ++k) {
        out.push_back(index_of(t, t.deme_lists[static_cast<size_t>(deme)][static_cast<size_t>(k)]));
    }
    return out;
}

// A plain model of the demes: the node numbers of each deme's lineages and the occupied order,
// changed by the events as they are defined, from the same draws.
struct DemeModel {
    std::vector<std::vector<int>> lists;
    std::vector<int> occupied;

    explicit DemeModel(int demes) : lists(static_cast<size_t>(demes)) {}

    // Copies the lineages of the tree's demes.
    static DemeModel of(const TTree& t) {
        DemeModel m(static_cast<int>(t.occupied.size()));
        for (int s = 0; s < t.num_occupied; ++s) {
            m.occupied.push_back(t.occupied[static_cast<size_t>(s)]);
        }
        for (size_t d = 0; d < t.occupied.size(); ++d) {
            m.lists[d] = lineages_of(t, static_cast<int>(d));
        }
        return m;
    }

    int lineages() const {
        int n = 0;
        for (int d : occupied) {
            n += static_cast<int>(lists[static_cast<size_t>(d)].size());
        }
        return n;
    }

    double coal_total() const {
        double sum = 0.0;
        for (const auto& l : lists) {
            const double k = static_cast<double>(l.size());
            sum += k * (k - 1.0) / 2.0;
        }
        return sum;
    }

    // Takes the migrant of draw u: the i-th lineage in occupied order, its place taken by its
    // deme's last lineage. Returns its deme; `node` and `slot` receive the rest.
    int take(double u, int& node, size_t& slot) {
        const int i = static_cast<int>(lineages() * u);
        int before = 0;
        for (slot = 0; slot < occupied.size(); ++slot) {
            std::vector<int>& l = lists[static_cast<size_t>(occupied[slot])];
            if (i < before + static_cast<int>(l.size())) {
                node = l[static_cast<size_t>(i - before)];
                l[static_cast<size_t>(i - before)] = l.back();
                l.pop_back();
                return occupied[slot];
            }
            before += static_cast<int>(l.size());
        }
        ADD_FAILURE() << "no migrant for draw " << u;
        return -1;
    }

    void settle(int from, size_t slot, int node, int to) {
        if (lists[static_cast<size_t>(from)].empty()) {
            occupied[slot] = occupied.back();
            occupied.pop_back();
        }
        lists[static_cast<size_t>(to)].push_back(node);
        if (lists[static_cast<size_t>(to)].size() == 1) {
            occupied.push_back(to);
        }
    }

    // One migration of the finite island model of `demes` demes.
    void migrate(Draws& d, int demes) {
        int node = 0;
        size_t slot = 0;
        const int from = take(d.next(), node, slot);
        int to = from;
        while (to == from) {
            to = static_cast<int>(d.next() * demes);
        }
        settle(from, slot, node, to);
    }

    // One migration of the hierarchical model; `kind` receives 'w' (within) or 'b' (between).
    void migrate2(Draws& d, int D, int G, double mw, double mb, char& kind) {
        kind = d.next() < mw / (mw + mb) ? 'w' : 'b';
        int node = 0;
        size_t slot = 0;
        const int from = take(d.next(), node, slot);
        int to = 0;
        if (kind == 'w') {
            int local = from % D;
            while (local == from % D) {
                local = static_cast<int>(D * d.next());
            }
            to = from / D * D + local;
        } else {
            int g = from / D;
            while (g == from / D) {
                g = static_cast<int>(G * d.next());
            }
            to = g * D + static_cast<int>(D * d.next());
        }
        settle(from, slot, node, to);
    }

    // The deme of a coalescence drawn on the summed rates.
    int coalescing_deme(double target) const {
        double sum = 0.0;
        for (int dm : occupied) {
            const double k = static_cast<double>(lists[static_cast<size_t>(dm)].size());
            sum += k * (k - 1.0) / 2.0;
            if (k >= 2 && target <= sum) {
                return dm;
            }
        }
        return -1;
    }

    // One coalescence into node x of age t, recorded in the expected tree.
    void coalesce(Draws& d, ExpectedTree& e, int x, double t) {
        const int dm = coalescing_deme(d.next() * coal_total());
        std::vector<int>& l = lists[static_cast<size_t>(dm)];
        e.draws_used = d.used;
        e.join(l, static_cast<int>(l.size()), x, t, d.u);
        d.used = e.draws_used;
        l.pop_back();
    }
};

// The tree's demes hold exactly the model's lineages, in the model's order, with their rates.
void expect_demes_match(const TTree& t, const DemeModel& m) {
    ASSERT_EQ(t.num_occupied, static_cast<int>(m.occupied.size()));
    for (size_t s = 0; s < m.occupied.size(); ++s) {
        EXPECT_EQ(t.occupied[s], m.occupied[s]) << "slot " << s;
    }
    for (size_t d = 0; d < m.lists.size(); ++d) {
        SCOPED_TRACE("deme " + std::to_string(d));
        ASSERT_EQ(t.deme_lineages[d], static_cast<int>(m.lists[d].size()));
        for (size_t k = 0; k < m.lists[d].size(); ++k) {
            EXPECT_EQ(index_of(t, t.deme_lists[d][k]), m.lists[d][k]);
        }
        const double k = static_cast<double>(m.lists[d].size());
        EXPECT_EQ(t.deme_coal_rate[d], k * (k - 1.0) / 2.0);
    }
    EXPECT_EQ(t.coal_rate_total, m.coal_total());
    EXPECT_EQ(t.lineages_left(), m.lineages());
}

// Every deme empty and every slot cleared.
void expect_demes_empty(const TTree& t) {
    EXPECT_EQ(t.num_occupied, 0);
    for (size_t d = 0; d < t.occupied.size(); ++d) {
        EXPECT_EQ(t.deme_lineages[d], 0);
        EXPECT_EQ(t.occupied[d], -1);
        EXPECT_EQ(t.deme_coal_rate[d], 0.0);
        EXPECT_TRUE(t.deme_lists[d].empty());
    }
}

// A build gave `expected`: a refusal writes its log line and leaves no tree and empty demes; a
// build leaves a whole tree of one lineage.
void expect_build_outcome(const CapturedLog& log, const TTree& t, int result, int expected) {
    EXPECT_EQ(result, expected);
    EXPECT_EQ(has_line(log, kRefusal), result == 0);
    EXPECT_EQ(t.deme_size, kN);
    if (result == 0) {
        EXPECT_EQ(t.sample_size(), 0);
        expect_demes_empty(t);
    } else {
        expect_well_formed(t);
        EXPECT_EQ(t.lineages_left(), 1);
    }
}

// The replay of a whole finite island build: the samples' demes drawn from the pool, then the
// event loop on the model.
ExpectedTree replay_island(const std::vector<double>& sizes, int requested, double fst, Draws& d) {
    const int k = static_cast<int>(sizes.size());
    const int demes = requested < k ? 20 + k : requested;
    int n = 0;
    for (double s : sizes) {
        n += static_cast<int>(s);
    }
    ExpectedTree e(n);
    DemeModel m(demes);
    std::vector<int> pool(static_cast<size_t>(demes));
    std::iota(pool.begin(), pool.end(), 0);
    int r = demes;
    int leaf = 0;
    for (double s : sizes) {
        const int j = static_cast<int>(r * d.next());
        const int deme = pool[static_cast<size_t>(j)];
        pool[static_cast<size_t>(j)] = pool[static_cast<size_t>(--r)];
        m.occupied.push_back(deme);
        for (int c = 0; c < static_cast<int>(s); ++c) {
            m.lists[static_cast<size_t>(deme)].push_back(leaf++);
        }
    }
    const double mig = (demes - 1.0) * (1.0 / fst - 1.0) / (2.0 * kN * demes);
    double t = 0.0;
    for (int active = n; active > 1; active = m.lineages()) {
        const double coal = m.coal_total();
        const double total = coal + active * mig * kN;
        t += -std::log(1.0 - d.next()) / total;
        if (d.next() * total < coal) {
            m.coalesce(d, e, 2 * n - active, t);
        } else {
            m.migrate(d, demes);
        }
    }
    return e;
}

// ---------------------------------------------------------------------------------------------
// Pair coalescence times under migration, solved as a chain over the states of two lineages
// apart from the code under test: with rates q[i][j] between states and coalescence rate c[i],
// the mean E and second moment S of the time to coalescence solve (diag(out) - q) E = 1 and
// (diag(out) - q) S = 2E, out being every rate leaving the state.

struct PairTimes {
    std::vector<double> mean;
    std::vector<double> var;
};

std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t p = 0; p < n; ++p) {
        for (size_t r = p + 1; r < n; ++r) {
            const double f = a[r][p] / a[p][p];
            for (size_t c = p; c < n; ++c) {
                a[r][c] -= f * a[p][c];
            }
            b[r] -= f * b[p];
        }
    }
    std::vector<double> x(n);
    for (size_t p = n; p-- > 0;) {
        double s = b[p];
        for (size_t c = p + 1; c < n; ++c) {
            s -= a[p][c] * x[c];
        }
        x[p] = s / a[p][p];
    }
    return x;
}

PairTimes pair_times(const std::vector<std::vector<double>>& q, const std::vector<double>& c) {
    const size_t n = c.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) {
        double out = c[i];
        for (size_t j = 0; j < n; ++j) {
            out += q[i][j];
            a[i][j] -= q[i][j];
        }
        a[i][i] += out;
    }
    PairTimes t;
    t.mean = solve(a, std::vector<double>(n, 1.0));
    std::vector<double> twice(n);
    for (size_t i = 0; i < n; ++i) {
        twice[i] = 2.0 * t.mean[i];
    }
    const std::vector<double> second = solve(a, twice);
    for (size_t i = 0; i < n; ++i) {
        t.var.push_back(second[i] - t.mean[i] * t.mean[i]);
    }
    return t;
}

// Finite island model of d demes, per-lineage migration rate M per unit: states same deme and
// different demes; a migrant lands in the other lineage's deme with probability 1/(d - 1).
PairTimes island_pair_times(double d, double M) {
    return pair_times({{0.0, 2.0 * M}, {2.0 * M / (d - 1.0), 0.0}}, {1.0, 0.0});
}

// Hierarchical model of G groups of D demes, per-lineage rates Mw within and Mb between groups:
// states same deme, same group, different groups. A migrant within its group lands in the other
// lineage's deme with probability 1/(D - 1); one between groups reaches the other lineage's group
// with probability 1/(G - 1) and its deme with probability 1/D.
PairTimes hierarchical_pair_times(double D, double G, double Mw, double Mb) {
    const double to_group = 2.0 * Mb / (G - 1.0);
    return pair_times({{0.0, 2.0 * Mw, 2.0 * Mb},
                       {2.0 * Mw / (D - 1.0), 0.0, 2.0 * Mb},
                       {to_group / D, to_group * (D - 1.0) / D, 0.0}},
                      {1.0, 0.0, 0.0});
}

// Mean and standard error of the root age over `reps` builds.
struct RootAge {
    double mean = 0.0;
    double se = 0.0;
};

template <class Build> RootAge mean_root_age(int reps, Build build) {
    double sum = 0.0;
    double sum2 = 0.0;
    for (int r = 0; r < reps; ++r) {
        const double age = build();
        sum += age;
        sum2 += age * age;
    }
    RootAge a;
    a.mean = sum / reps;
    a.se = std::sqrt((sum2 / reps - a.mean * a.mean) / reps);
    return a;
}

class StructuredTree : public FreshHitCounts {};

} // namespace

// ---------------------------------------------------------------------------------------------
// Demes and the placement of the samples

TEST(StructuredDemes, DemesMadeByModelAndCount) {
    struct Row {
        migrationModel model;
        int n;
        int demes;
    };
    const Row rows[] = {
        {ISLAND_MODEL, 5, 5},
        {LATTICE_MODEL, 3, 9},
        {static_cast<migrationModel>(2), 4, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("model " + std::to_string(r.model) + ", n " + std::to_string(r.n));
        TTree t;
        t.createDemes(r.model, r.n);
        EXPECT_EQ(t.num_demes, r.demes);
        EXPECT_EQ(t.occupied, std::vector<int>(static_cast<size_t>(r.demes), 0));
        EXPECT_EQ(t.deme_lineages, std::vector<int>(static_cast<size_t>(r.demes), 0));
        EXPECT_EQ(t.deme_coal_rate, std::vector<double>(static_cast<size_t>(r.demes), 0.0));
        EXPECT_EQ(t.deme_lists.size(), static_cast<size_t>(r.demes));
    }
    // A count of 0 leaves the demes as they were.
    TTree t;
    t.createDemes(ISLAND_MODEL, 4);
    t.createDemes(ISLAND_MODEL, 0);
    EXPECT_EQ(t.num_demes, 4.0);
    EXPECT_EQ(t.occupied.size(), 4u);
}

TEST(StructuredDemes, GroupedDemesNumberedByGroup) {
    TTree t;
    t.createDemes(ISLAND_MODEL, 3, 4);
    EXPECT_EQ(t.num_demes, 12.0);
    EXPECT_EQ(t.demes_per_group, 3);
    EXPECT_EQ(t.occupied.size(), 12u);
    ASSERT_EQ(t.deme_index.size(), 4u);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(t.deme_index[static_cast<size_t>(g)],
                  (std::vector<int>{3 * g, 3 * g + 1, 3 * g + 2}));
    }
    // No demes per group: only the count is taken.
    t.createDemes(ISLAND_MODEL, 0, 5);
    EXPECT_EQ(t.demes_per_group, 0);
    EXPECT_EQ(t.num_demes, 12.0);
    EXPECT_EQ(t.deme_index.size(), 4u);
}

TEST_F(StructuredTree, EachSampleInItsOwnRandomDemeWithConsecutiveLeaves) {
    Samples samples;
    TTree t;
    Draws d = upcoming(-77);
    place(t, samples, {3, 1, 2.9}, 10);
    EXPECT_EQ(t.num_demes, 10.0);
    EXPECT_EQ(t.num_sampled, 3.0);
    EXPECT_EQ(t.mig_model, ISLAND_MODEL);
    ASSERT_EQ(t.sample_size(), 6); // 3 + 1 + 2 (a size is truncated)
    // The demes drawn without replacement from 0 .. 9, and each sample's leaves in order.
    DemeModel m(10);
    std::vector<int> pool(10);
    std::iota(pool.begin(), pool.end(), 0);
    int r = 10;
    const std::vector<std::vector<int>> leaves = {{0, 1, 2}, {3}, {4, 5}};
    for (const auto& l : leaves) {
        const int j = static_cast<int>(r * d.next());
        m.occupied.push_back(pool[static_cast<size_t>(j)]);
        m.lists[static_cast<size_t>(pool[static_cast<size_t>(j)])] = l;
        pool[static_cast<size_t>(j)] = pool[static_cast<size_t>(--r)];
    }
    expect_demes_match(t, m);
    EXPECT_EQ(t.coal_rate_total, 4.0);
}

TEST_F(StructuredTree, StructureSamplesInDistinctDemesOfTheirGroup) {
    Samples samples;
    fill(samples, {2, 1, 3, 1, 2});
    // Group 0 lists s3, s0; group 1 lists s1, s4, s2 (the structure's order, not the collection's).
    const Structure s = group(samples, {{3, 0}, {1, 4, 2}});
    TTree t;
    for (int round = 0; round < 20; ++round) {
        t.cleanDemes();
        t.createInitialNodes(s, 4, 3);
        ASSERT_EQ(t.sample_size(), 9);
        EXPECT_EQ(t.num_demes, 12.0);
        EXPECT_EQ(t.num_sampled, 5.0);
        ASSERT_EQ(t.num_occupied, 5);
        const std::vector<std::vector<int>> leaves = {{0}, {1, 2}, {3}, {4, 5}, {6, 7, 8}};
        const int group_of_slot[] = {0, 0, 1, 1, 1};
        for (int slot = 0; slot < 5; ++slot) {
            const int deme = t.occupied[static_cast<size_t>(slot)];
            EXPECT_EQ(deme / 4, group_of_slot[slot]);
            for (int other = 0; other < slot; ++other) {
                EXPECT_NE(t.occupied[static_cast<size_t>(other)], deme);
            }
            EXPECT_EQ(lineages_of(t, deme), leaves[static_cast<size_t>(slot)]) << "slot " << slot;
        }
        EXPECT_EQ(t.coal_rate_total, 0.0 + 1.0 + 0.0 + 1.0 + 3.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(StructuredTree, TwoSingleCopiesInTwoDemesMeetByMigration) {
    Samples samples;
    TTree t;
    place(t, samples, {1, 1}, 2);
    // No deme can coalesce: the first event is a migration whatever the draw.
    EXPECT_EQ(t.coal_rate_total, 0.0);
    t.sendMigrant();
    ASSERT_EQ(t.num_occupied, 1);
    const int deme = t.occupied[0];
    EXPECT_EQ(t.deme_lineages[static_cast<size_t>(deme)], 2);
    EXPECT_EQ(t.deme_lineages[static_cast<size_t>(1 - deme)], 0);
    EXPECT_EQ(t.coal_rate_total, 1.0);
    EXPECT_EQ(t.deme_coal_rate[static_cast<size_t>(deme)], 1.0);
}

TEST_F(StructuredTree, MigrantsLeaveAndJoinTheDemesTheDrawsName) {
    Samples samples;
    TTree t;
    place(t, samples, {3, 1, 2}, 5);
    int emptied = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        DemeModel m = DemeModel::of(t);
        const int before = m.lineages();
        Draws d = upcoming(-1000 - step, 100);
        t.sendMigrant();
        const size_t occupied_before = m.occupied.size();
        m.migrate(d, 5);
        emptied += m.occupied.size() < occupied_before ? 1 : 0;
        expect_demes_match(t, m);
        EXPECT_EQ(m.lineages(), before);
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(emptied, 0); // the walk met demes left empty by their migrant
}

TEST_F(StructuredTree, HierarchicalMigrantsStayInOrLeaveTheirGroup) {
    Samples samples;
    fill(samples, {2, 1, 2});
    const Structure s = group(samples, {{0, 1}, {2}});
    TTree t;
    t.createInitialNodes(s, 3, 4);
    int within = 0;
    int between = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        DemeModel m = DemeModel::of(t);
        Draws d = upcoming(-5000 - step, 100);
        t.sendMigrant2Levels(3, 4, 0.002, 0.001);
        char kind = ' ';
        m.migrate2(d, 3, 4, 0.002, 0.001, kind);
        (kind == 'w' ? within : between) += 1;
        expect_demes_match(t, m);
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(within, between); // two thirds of the migrants stay in their group
    EXPECT_GT(between, 0);
    // Without migration nothing moves and nothing is drawn.
    DemeModel m = DemeModel::of(t);
    const std::vector<double> next = record_draws(-9, 1);
    seed_stream(-9);
    t.sendMigrant2Levels(3, 4, 0.0, 0.0);
    expect_demes_match(t, m);
    EXPECT_EQ(next_draw(), next[0]);
}

TEST_F(StructuredTree, CoalescenceFallsInTheDemeOfTheDrawnRate) {
    Samples samples;
    TTree t;
    place(t, samples, {1, 3, 2}, 6); // rates 0, 3, 1
    const int d1 = t.occupied[1];
    const int d2 = t.occupied[2];
    struct Row {
        double target;
        int deme;
    };
    const Row rows[] = {
        {0.0, d1},  // the first deme reaches 0 but holds one lineage
        {2.9, d1},  //
        {3.0, d1},  // a sum reached exactly
        {3.01, d2}, //
        {4.0, d2},  // the whole sum
        {4.5, d2},  // above every sum: the last deme of two lineages or more
    };
    for (const Row& r : rows) {
        EXPECT_EQ(t.deme_for_coalescence(r.target), r.deme) << "target " << r.target;
    }
    Samples singles;
    TTree lone;
    place(lone, singles, {1, 1}, 3);
    EXPECT_EQ(lone.deme_for_coalescence(0.0), -1);
}

TEST_F(StructuredTree, CoalescenceJoinsTwoLineagesOfTheDrawnDeme) {
    Samples samples;
    TTree t;
    t.mig_rate = 0.004;
    t.deme_size = kN;
    place(t, samples, {1, 3, 2}, 6);
    ExpectedTree e(6);
    DemeModel m = DemeModel::of(t);
    Draws d = upcoming(-31);
    t.coalesceWithinAPop(0.25);
    m.coalesce(d, e, 6, 0.25);
    expect_demes_match(t, m);
    EXPECT_EQ(t[6]->time, 0.25);
    EXPECT_EQ(index_of(t, t[6]->left), e.left[6]);
    EXPECT_EQ(index_of(t, t[6]->right), e.right[6]);
    EXPECT_EQ(t[e.left[6]]->ancestor, t[6]);
    EXPECT_EQ(t[e.right[6]]->ancestor, t[6]);
    EXPECT_EQ(t.lineages_left(), 5);
    EXPECT_DOUBLE_EQ(t.mig_rate_total, 5 * 0.004 * kN);
    // The next coalescence makes the next node.
    d = upcoming(-32);
    t.coalesceWithinAPop(0.5);
    m.coalesce(d, e, 7, 0.5);
    expect_demes_match(t, m);
    EXPECT_EQ(index_of(t, t[7]->left), e.left[7]);
    EXPECT_EQ(index_of(t, t[7]->right), e.right[7]);
}

TEST_F(StructuredTree, TargetAboveTheSummedRatesStillJoinsTwoLineages) {
    Samples samples;
    TTree t;
    place(t, samples, {2, 1, 1}, 5); // one deme of two lineages, rate 1
    const int deme = t.occupied[0];
    // A total drifted far above the deme rates puts almost every target beyond them.
    t.coal_rate_total = 1000.0;
    const std::vector<double> u = record_draws(-8, 1);
    seed_stream(-8);
    ASSERT_GT(u[0] * 1000.0, 1.0);
    t.coalesceWithinAPop(1.5);
    EXPECT_EQ(t.deme_lineages[static_cast<size_t>(deme)], 1);
    EXPECT_EQ(t[4]->time, 1.5);
    const std::vector<int> children = {index_of(t, t[4]->left), index_of(t, t[4]->right)};
    EXPECT_TRUE(children == std::vector<int>({0, 1}) || children == std::vector<int>({1, 0}));
    EXPECT_EQ(t.lineages_left(), 3);
}

// ---------------------------------------------------------------------------------------------
// Builds

TEST_F(StructuredTree, IslandBuildFollowsItsDraws) {
    struct Row {
        std::vector<double> sizes;
        int demes;
        double fst;
        long seed;
    };
    const Row rows[] = {
        {{2, 1, 3}, 4, 0.3, -11},   {{1, 1}, 2, 0.5, -12},
        {{4}, 1, 0.2, -13},                             // one deme, no migration
        {{1, 2}, 0, 0.1, -14},                          // 22 demes by default
        {{5, 5, 5}, 10, 0.05, -15}, {{1}, 3, 0.1, -16}, // one leaf: its own root
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("seed " + std::to_string(r.seed));
        Samples samples;
        fill(samples, r.sizes);
        TTree t;
        Draws d = upcoming(r.seed);
        ASSERT_EQ(t.build_tree_struct_pop(samples, 1.0, r.fst, r.demes), 1);
        const ExpectedTree e = replay_island(r.sizes, r.demes, r.fst, d);
        ASSERT_EQ(t.sample_size(), static_cast<int>(e.time.size() + 1) / 2);
        expect_tree_is(t, e);
        expect_well_formed(t);
        EXPECT_EQ(next_draw(), d.next()); // no draw more, none less
        EXPECT_EQ(t.deme_size, kN);
        EXPECT_EQ(t.lineages_left(), 1);
        t.cleanDemes();
        expect_demes_empty(t);
    }
}

TEST_F(StructuredTree, RequestedDemeCountBelowTheSamplesBecomesTwentyMore) {
    struct Row {
        int requested;
        int samples;
        double demes;
    };
    const Row rows[] = {{0, 3, 23}, {2, 3, 23}, {-4, 1, 21}, {3, 3, 3}, {50, 3, 50}};
    for (const Row& r : rows) {
        SCOPED_TRACE("requested " + std::to_string(r.requested));
        Samples samples;
        fill(samples, std::vector<double>(static_cast<size_t>(r.samples), 2.0));
        TTree t;
        EXPECT_EQ(t.build_tree_struct_pop(samples, 1.0, 0.1, r.requested), 1);
        EXPECT_EQ(t.num_demes, r.demes);
        EXPECT_EQ(t.occupied.size(), static_cast<size_t>(r.demes));
        EXPECT_DOUBLE_EQ(t.mig_rate, (r.demes - 1) * 9.0 / (2.0 * kN * r.demes));
    }
}

TEST_F(StructuredTree, IslandBuildsRefusedOrBuilt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        std::vector<double> sizes;
        int demes;
        double fst;
        int result;
    };
    const Row rows[] = {
        {"no samples, no demes", {}, 0, 0.1, 0},
        {"no samples", {}, 5, 0.1, 0},
        {"no gene copies", {0, 0}, 5, 0.1, 0},
        {"FST 0", {2, 2}, 5, 0.0, 0},
        {"negative FST", {2, 2}, 5, -0.1, 0},
        {"FST above 1", {2, 2}, 5, 1.5, 0},
        {"FST not a number", {2, 2}, 5, nan, 0},
        {"FST 1: samples never meet", {2, 3}, 5, 1.0, 0},
        {"FST 1, one sample", {3}, 5, 1.0, 1},
        {"FST 1, one gene copy", {1}, 5, 1.0, 1},
        {"a sample without copies", {2, 0, 1}, 5, 0.2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CapturedLog log;
        Samples samples;
        fill(samples, r.sizes);
        TTree t;
        const int result = t.build_tree_struct_pop(samples, 1.0, r.fst, r.demes);
        expect_build_outcome(log, t, result, r.result);
    }
}

TEST_F(StructuredTree, HierarchicalBuildsRefusedOrBuilt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        std::vector<double> sizes;
        std::vector<std::vector<int>> groups;
        double fst;
        double fct;
        int per_group;
        int groups_simulated;
        int result;
    };
    const std::vector<double> sizes = {2, 2, 1, 3};
    const std::vector<std::vector<int>> two = {{0, 1}, {2, 3}};
    const Row rows[] = {
        {"valid", sizes, two, 0.3, 0.1, 3, 2, 1},
        {"more groups simulated", sizes, two, 0.3, 0.1, 2, 5, 1},
        {"one group", {2, 1}, {{0, 1}}, 0.3, 0.1, 3, 1, 1},
        {"FCT 0", sizes, two, 0.3, 0.0, 3, 2, 0},
        {"negative FCT", sizes, two, 0.3, -0.1, 3, 2, 0},
        {"FCT 1", sizes, two, 0.3, 1.0, 3, 2, 0},
        {"FCT not a number", sizes, two, 0.3, nan, 3, 2, 0},
        {"FST equal to FCT", sizes, two, 0.1, 0.1, 3, 2, 0},
        {"FST below FCT", sizes, two, 0.05, 0.1, 3, 2, 0},
        {"FST not a number", sizes, two, nan, 0.1, 3, 2, 0},
        {"FST above 1", sizes, two, 1.2, 0.1, 3, 2, 0},
        {"FST 1: samples never meet", sizes, two, 1.0, 0.1, 3, 2, 0},
        {"one deme per group", {1, 1}, {{0}, {1}}, 0.3, 0.1, 1, 2, 0},
        {"no demes", {1, 1}, {{0}, {1}}, 0.3, 0.1, 0, 2, 0},
        {"group larger than its demes", sizes, {{0, 1, 2}, {3}}, 0.3, 0.1, 2, 2, 0},
        {"more structure groups than simulated", sizes, {{0}, {1}, {2, 3}}, 0.3, 0.1, 3, 2, 0},
        {"no groups simulated", sizes, two, 0.3, 0.1, 3, 0, 0},
        {"no gene copies", {0, 0}, {{0}, {1}}, 0.3, 0.1, 3, 2, 0},
        {"empty structure", {}, {}, 0.3, 0.1, 3, 2, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CapturedLog log;
        Samples samples;
        fill(samples, r.sizes);
        const Structure s = group(samples, r.groups);
        TTree t;
        const int result =
            t.build_tree_struct_pop(samples, s, 1.0, r.fst, r.fct, r.per_group, r.groups_simulated);
        expect_build_outcome(log, t, result, r.result);
        if (result == 1) {
            EXPECT_EQ(t.num_groups, r.groups_simulated);
        }
    }
}

TEST_F(StructuredTree, HierarchicalRatesFromTheTargets) {
    // FSC = 1 - 0.7/0.9 = 2/9; mw = 2 x (9/2 - 1) / (2 x 3 x 1000) = 7/6000;
    // mb = 3 x 0.9 x (2/9) x mw / (2 x 4 x 0.1) = 0.75 mw.
    Samples samples;
    fill(samples, {2, 2});
    const Structure s = group(samples, {{0}, {1}});
    TTree t;
    ASSERT_EQ(t.build_tree_struct_pop(samples, s, 1.0, 0.3, 0.1, 3, 4), 1);
    EXPECT_DOUBLE_EQ(t.mig_rate, 7.0 / 6000.0 * 1.75);
    EXPECT_EQ(t.num_demes, 12.0);
}

TEST_F(StructuredTree, DemeArraysReusedForTheSameLayoutAndRemadeForAnother) {
    Samples samples;
    TTree t;
    // The same layout twice: the arrays stay, the leaves go to the samples in the same way.
    place(t, samples, {2, 1, 3}, 8);
    const int* arrays = t.deme_lineages.data();
    const std::vector<std::vector<int>> leaves = {{0, 1}, {2}, {3, 4, 5}};
    for (int round = 0; round < 2; ++round) {
        for (int slot = 0; slot < 3; ++slot) {
            const int deme = t.occupied[static_cast<size_t>(slot)];
            EXPECT_EQ(lineages_of(t, deme), leaves[static_cast<size_t>(slot)]);
        }
        t.cleanDemes();
        expect_demes_empty(t);
        t.createInitialNodes(samples);
        EXPECT_EQ(t.deme_lineages.data(), arrays);
    }
    t.cleanDemes();
    // Builds with more demes, fewer, and the grouped layouts in turn each get arrays of their
    // own size (an index past the arrays would stop the sanitised run).
    const Structure s = group(samples, {{0, 1}, {2}});
    struct Step {
        int demes;     // one-level builds; 0 for a hierarchical one
        int per_group; // hierarchical builds
        int groups;
    };
    const Step steps[] = {{5, 0, 0}, {60, 0, 0}, {4, 0, 0}, {0, 3, 2},
                          {0, 2, 3}, {0, 6, 2},  {6, 0, 0}, {0, 20, 3}};
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.demes) + " " + std::to_string(st.per_group) + "x" +
                     std::to_string(st.groups));
        const int result = st.demes > 0 ? t.build_tree_struct_pop(samples, 1.0, 0.2, st.demes)
                                        : t.build_tree_struct_pop(samples, s, 1.0, 0.3, 0.1,
                                                                  st.per_group, st.groups);
        ASSERT_EQ(result, 1);
        const size_t demes =
            static_cast<size_t>(st.demes > 0 ? st.demes : st.per_group * st.groups);
        EXPECT_EQ(t.occupied.size(), demes);
        EXPECT_EQ(t.deme_lists.size(), demes);
        if (st.demes == 0) {
            ASSERT_EQ(t.deme_index.size(), static_cast<size_t>(st.groups));
            EXPECT_EQ(t.deme_index.back().back(), st.per_group * st.groups - 1);
        }
        expect_well_formed(t);
        t.cleanDemes();
    }
}

TEST_F(StructuredTree, RefusedBuildLeavesNothingForTheNext) {
    // A refused build between two others: the next build starts from empty demes.
    Samples samples;
    fill(samples, {3, 2});
    TTree t;
    ASSERT_EQ(t.build_tree_struct_pop(samples, 1.0, 0.2, 4), 1);
    {
        CapturedLog log;
        EXPECT_EQ(t.build_tree_struct_pop(samples, 1.0, 1.0, 4), 0);
    }
    ASSERT_EQ(t.build_tree_struct_pop(samples, 1.0, 0.2, 4), 1);
    expect_well_formed(t);
    // And without the caller's cleanDemes the next build does not see the last one's root.
    ASSERT_EQ(t.build_tree_struct_pop(samples, 1.0, 0.2, 4), 1);
    expect_well_formed(t);
}

TEST_F(StructuredTree, StoppedBuildLeavesNoTreeAndSaysNoRefusal) {
    // A build of a run that is to stop ends as a refused one, without its log line; the run's
    // next build, once the stop is taken back, is whole. The sample of 70,000 copies reaches a
    // read of the stop among the copies placed in its deme.
    struct Row {
        const char* what;
        std::vector<double> sizes;
        std::vector<std::vector<int>> groups; // empty: the finite island model
    };
    const Row rows[] = {
        {"finite, a large sample", {70000, 3}, {}},
        {"finite, small samples", {3, 2}, {}},
        {"hierarchical, a large sample", {2, 70000, 3}, {{0, 1}, {2}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Samples samples;
        fill(samples, r.sizes);
        const Structure s = group(samples, r.groups);
        settings run;
        run.set_stop(1);
        TTree t;
        const auto build = [&] {
            return r.groups.empty()
                       ? t.build_tree_struct_pop(samples, 1.0, 0.2, 5, &run)
                       : t.build_tree_struct_pop(samples, s, 1.0, 0.3, 0.1, 3, 2, &run);
        };
        {
            CapturedLog log;
            EXPECT_EQ(build(), 0);
            EXPECT_FALSE(has_line(log, kRefusal));
            EXPECT_EQ(t.sample_size(), 0);
            EXPECT_EQ(t.lineages_left(), 0);
            expect_demes_empty(t);
        }
        run.set_stop(0);
        ASSERT_EQ(build(), 1);
        expect_well_formed(t);
        EXPECT_EQ(t.lineages_left(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Pair coalescence times

TEST_F(StructuredTree, IslandPairTimesGiveTheTargetFst) {
    // Two copies of one sample share a deme; single copies of two samples start in different
    // demes. With M = (d - 1)(1/F - 1)/(2d) migrants per lineage per unit, the chain gives
    // T_within = d and T_between = d/(1 - F), so (T_between - T_within)/T_between = F.
    struct Row {
        int demes;
        double fst;
        int reps;
    };
    const Row rows[] = {{5, 0.2, 20000}, {10, 0.5, 20000}, {20, 0.1, 10000}, {100, 0.1, 2000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.demes) + " demes, FST " + std::to_string(r.fst));
        const double d = r.demes;
        const double M = (d - 1.0) * (1.0 / r.fst - 1.0) / (2.0 * d);
        const PairTimes chain = island_pair_times(d, M);
        ASSERT_NEAR(chain.mean[0], d, 1e-9 * d);
        ASSERT_NEAR(chain.mean[1], d / (1.0 - r.fst), 1e-9 * d);
        Samples one;
        fill(one, {2});
        Samples two;
        fill(two, {1, 1});
        TTree t;
        const RootAge within = mean_root_age(r.reps, [&] {
            EXPECT_EQ(t.build_tree_struct_pop(one, 1.0, r.fst, r.demes), 1);
            t.cleanDemes();
            return t[2]->time;
        });
        const RootAge between = mean_root_age(r.reps, [&] {
            EXPECT_EQ(t.build_tree_struct_pop(two, 1.0, r.fst, r.demes), 1);
            t.cleanDemes();
            return t[2]->time;
        });
        const double se_w = std::sqrt(chain.var[0] / r.reps);
        const double se_b = std::sqrt(chain.var[1] / r.reps);
        EXPECT_NEAR(within.mean, d, 4.0 * se_w);
        EXPECT_NEAR(between.mean, d / (1.0 - r.fst), 4.0 * se_b);
        EXPECT_NEAR(within.se, se_w, 0.2 * se_w); // the spread of the chain too
        const double fst = (between.mean - within.mean) / between.mean;
        const double tb = d / (1.0 - r.fst);
        const double se_fst = std::hypot(d / (tb * tb) * se_b, se_w / tb);
        EXPECT_NEAR(fst, r.fst, 4.0 * se_fst);
    }
}

TEST_F(StructuredTree, HierarchicalPairTimesFollowTheThreeStateChain) {
    // Pairs in one deme, in two demes of one group and in two groups. The mean time of a pair in
    // one deme is the number of demes, whatever the migration (migration conserves the demes).
    struct Row {
        int D;
        int G;
        double fst;
        double fct;
        int reps;
    };
    const Row rows[] = {{4, 3, 0.3, 0.1, 20000}, {5, 2, 0.2, 0.05, 20000}, {2, 6, 0.5, 0.3, 20000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.G) + " groups of " + std::to_string(r.D));
        const double D = r.D;
        const double G = r.G;
        const double fsc = 1.0 - (1.0 - r.fst) / (1.0 - r.fct);
        const double Mw = (D - 1.0) * (1.0 / fsc - 1.0) / (2.0 * D);
        const double Mb = (G - 1.0) * (1.0 - r.fct) * fsc * Mw / ((D - 1.0) * G * r.fct);
        const PairTimes chain = hierarchical_pair_times(D, G, Mw, Mb);
        ASSERT_NEAR(chain.mean[0], D * G, 1e-9 * D * G);
        Samples samples;
        fill(samples, {2, 1, 1});
        const Structure same_deme = group(samples, {{0}});
        const Structure same_group = group(samples, {{1, 2}});
        const Structure two_groups = group(samples, {{1}, {2}});
        const Structure* cases[] = {&same_deme, &same_group, &two_groups};
        TTree t;
        for (int state = 0; state < 3; ++state) {
            SCOPED_TRACE("state " + std::to_string(state));
            const RootAge age = mean_root_age(r.reps, [&] {
                EXPECT_EQ(
                    t.build_tree_struct_pop(samples, *cases[state], 1.0, r.fst, r.fct, r.D, r.G),
                    1);
                t.cleanDemes();
                return t[2]->time;
            });
            const double se = std::sqrt(chain.var[static_cast<size_t>(state)] / r.reps);
            EXPECT_NEAR(age.mean, chain.mean[static_cast<size_t>(state)], 4.0 * se);
            EXPECT_NEAR(age.se, se, 0.2 * se);
        }
    }
}
